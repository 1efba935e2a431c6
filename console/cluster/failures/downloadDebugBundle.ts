import { addToast } from "@heroui/react";
import { externalLink } from "../../frame/addresses/addressRules";
import { loadErrorMessage } from "../../frame/api";
import { toastError } from "../../frame/ui/toast";
import { clusterApi } from "../api/clusterApi";
import type { TaskArtifact } from "../api/types";

export function committedDebugBundle(artifacts: readonly TaskArtifact[]): TaskArtifact | undefined {
  return artifacts.find((a) => a.kind === "debug-bundle" && a.status === "committed");
}

/** Fetches a failed task's artifacts and opens its finished debug bundle in a new window. */
export async function downloadDebugBundle(taskId: string): Promise<void> {
  let artifacts: TaskArtifact[];
  try {
    artifacts = (await clusterApi.listTaskArtifacts(taskId)).artifacts ?? [];
  } catch (error) {
    addToast({ title: loadErrorMessage(error), color: "danger" });
    return;
  }
  const bundle = committedDebugBundle(artifacts);
  if (!bundle) {
    addToast({ title: "debug-bundle 还未生成(OutboxWorker 异步打包,稍后重试)", color: "warning" });
    return;
  }
  if (!bundle.downloadUrl) {
    addToast({ title: "下载 URL 未颁发", color: "warning" });
    return;
  }
  const link = externalLink(bundle.downloadUrl);
  if (!link) {
    toastError("下载 URL 不是 http(s) 地址,未打开");
    return;
  }
  window.open(link, "_blank", "noopener,noreferrer");
}
