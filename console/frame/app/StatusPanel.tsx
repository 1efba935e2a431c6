import type { ReactNode } from "react";

// The style sheet's one text stack (global.css).
const SYSTEM_FONT = "var(--font-sans)";

export const statusButtonStyle = {
  padding: "6px 14px",
  borderRadius: 8,
  border: "1px solid #C9CED6",
  background: "transparent",
  color: "inherit",
  font: "inherit",
  cursor: "pointer",
} as const;

/** A calm full-window message in the system font, used before the console itself can show. */
export function StatusPanel({ heading, children }: { heading: string; children?: ReactNode }) {
  return (
    <div style={{ minHeight: "100vh", display: "flex", alignItems: "center", justifyContent: "center", padding: 24, fontFamily: SYSTEM_FONT }}>
      <div role="status" style={{ maxWidth: 480, width: "100%", textAlign: "center" }}>
        <h1 style={{ fontSize: 18, fontWeight: 600, margin: "0 0 8px" }}>{heading}</h1>
        {children}
      </div>
    </div>
  );
}
