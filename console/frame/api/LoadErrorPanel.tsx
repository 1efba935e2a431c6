import { Button } from "@heroui/react";
import { AlertTriangle } from "lucide-react";
import type { ReactNode } from "react";
import { EmptyState } from "../ui/EmptyState";

export interface LoadErrorPanelProps {
  error: unknown;
  title?: ReactNode;
  onRetry?: () => void;
  size?: "spacious" | "compact";
}

export function loadErrorMessage(error: unknown): string {
  return error instanceof Error ? error.message : "无法连接 tarvel-core API";
}

/** What a view shows in place of data that failed to load. */
export function LoadErrorPanel({ error, title = "加载失败", onRetry, size }: LoadErrorPanelProps) {
  return (
    <EmptyState
      Icon={AlertTriangle}
      title={title}
      description={loadErrorMessage(error)}
      size={size ?? "spacious"}
      action={
        onRetry ? (
          <Button size="sm" variant="flat" onPress={onRetry}>
            重试
          </Button>
        ) : null
      }
    />
  );
}
