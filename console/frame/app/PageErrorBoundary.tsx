import { Button } from "@heroui/react";
import { AlertTriangle } from "lucide-react";
import { Component, type ErrorInfo, type ReactNode } from "react";
import { EmptyState } from "../ui/EmptyState";
import { CHUNK_LOAD_HINT, CHUNK_LOAD_TITLE, isChunkLoadError } from "./chunkLoadError";

interface State {
  error: unknown;
}

/** Keeps a failing page (or a page module that could not be fetched) from blanking the window. */
export class PageErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("[console] page failed to render:", error, info.componentStack);
  }

  override render() {
    if (this.state.error === null) return this.props.children;
    const reload = (
      <Button size="sm" variant="light" onPress={() => window.location.reload()}>
        重新加载
      </Button>
    );
    // A page whose code could not be fetched stays unfetchable in this page (the loader keeps
    // its failure), so only a reload helps.
    if (isChunkLoadError(this.state.error)) {
      return <EmptyState Icon={AlertTriangle} title={CHUNK_LOAD_TITLE} description={CHUNK_LOAD_HINT} action={reload} />;
    }
    const message = this.state.error instanceof Error ? this.state.error.message : String(this.state.error);
    return (
      <EmptyState
        Icon={AlertTriangle}
        title="页面加载失败"
        description={message}
        action={
          <div className="flex gap-2">
            <Button size="sm" variant="flat" onPress={() => this.setState({ error: null })}>
              重试
            </Button>
            {reload}
          </div>
        }
      />
    );
  }
}
