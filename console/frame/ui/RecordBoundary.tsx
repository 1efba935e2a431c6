import { Component, type ReactNode } from "react";

interface Props {
  /** What stands in for the record when it cannot be drawn (a row, a line). */
  fallback: ReactNode;
  /** The record itself: a new one (the next fetch) gets a fresh try. */
  record: unknown;
  children: ReactNode;
}

/** Keeps one record the view cannot draw from taking the rest of the page with it. */
export class RecordBoundary extends Component<Props, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override componentDidCatch(error: unknown): void {
    console.warn("[console] a record could not be shown:", error);
  }

  override componentDidUpdate(previous: Props): void {
    if (this.state.failed && previous.record !== this.props.record) this.setState({ failed: false });
  }

  override render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}

export const UNREADABLE_RECORD = "该记录格式有误,无法显示";
