import { useEffect, useState, type ReactNode } from "react";

// The look of the SSO result screen, apart from the screen itself so that the wait for its
// code looks like the screen's own first state.

export function usePrefersDark(): boolean {
  const query = "(prefers-color-scheme: dark)";
  const [dark, setDark] = useState(() => typeof window.matchMedia === "function" && window.matchMedia(query).matches);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const media = window.matchMedia(query);
    const onChange = () => setDark(media.matches);
    media.addEventListener("change", onChange);
    return () => media.removeEventListener("change", onChange);
  }, []);
  return dark;
}

export const ssoResultColours = (dark: boolean) =>
  dark
    ? { background: "linear-gradient(135deg, #0f0e17 0%, #1a1825 100%)", text: "#e7e7ef", error: "#fca5a5", success: "#86efac", muted: "#9a98ad" }
    : { background: "#f4f6fa", text: "#1a1d27", error: "#b91c1c", success: "#15803d", muted: "#4b5563" };

export function SsoResultFrame({ dark, children, after }: { dark: boolean; children: ReactNode; after?: ReactNode }) {
  const colours = ssoResultColours(dark);
  return (
    <main style={{ minHeight: "100vh", display: "flex", alignItems: "center", justifyContent: "center", background: colours.background, color: colours.text }}>
      <div role="status" style={{ textAlign: "center", maxWidth: 520, padding: 24 }}>
        {children}
      </div>
      {after}
    </main>
  );
}

export const SSO_PROCESSING = "正在完成 SSO 登录...";

/** The screen's first state, shown while its code arrives. */
export function SsoResultPending() {
  return (
    <SsoResultFrame dark={usePrefersDark()}>
      <h1>{SSO_PROCESSING}</h1>
    </SsoResultFrame>
  );
}
