import { Component, type ReactNode } from "react";
import { CHUNK_LOAD_HINT, CHUNK_LOAD_TITLE, isChunkLoadError } from "./chunkLoadError";
import { StatusPanel, statusButtonStyle } from "./StatusPanel";

interface Props {
  /** What stands in for the children once they failed (their code could not be fetched, or they threw). */
  fallback: (error: unknown) => ReactNode;
  children: ReactNode;
}

/** Keeps a lazily loaded part that fails from blanking the window. */
export class ChunkBoundary extends Component<Props, { error: unknown }> {
  override state: { error: unknown } = { error: null };

  static getDerivedStateFromError(error: unknown): { error: unknown } {
    return { error: error ?? new Error("unknown failure") };
  }

  override componentDidCatch(error: unknown): void {
    console.error("[console] a part of the console failed:", error);
  }

  override render() {
    return this.state.error === null ? this.props.children : this.props.fallback(this.state.error);
  }
}

/** The whole window when the signed-in frame could not be shown. */
export function ConsoleLoadFailed({ error }: { error: unknown }) {
  const chunk = isChunkLoadError(error);
  return (
    <StatusPanel heading={chunk ? CHUNK_LOAD_TITLE : "控制台无法显示"}>
      <p style={{ margin: "0 0 16px" }}>{chunk ? CHUNK_LOAD_HINT : error instanceof Error ? error.message : String(error)}</p>
      <button type="button" style={statusButtonStyle} onClick={() => window.location.reload()}>
        重新加载
      </button>
    </StatusPanel>
  );
}
