import { addToast, Button, Chip, Spinner } from "@heroui/react";
import { useQuery } from "@tanstack/react-query";
import { Download, FileText, Image as ImageIcon, Network, Package, RefreshCw, type LucideIcon } from "lucide-react";
import { externalLink } from "../../../frame/addresses/addressRules";
import { toastError } from "../../../frame/ui/toast";
import { clusterApi } from "../../api/clusterApi";
import { clusterKeys } from "../../api/queryKeys";
import type { TaskArtifact } from "../../api/types";
import { formatSize } from "../../format/size";
import { formatAbsoluteTime } from "../../format/time";

const KIND_ICONS = new Map<string, LucideIcon>(Object.entries({
  screenshot: ImageIcon,
  har: Network,
  html: FileText,
  pdf: FileText,
  "debug-bundle": Package,
}));

/** Opens an artifact's download address in a new window; says so when none was issued. */
export function openDownload(url: string | undefined): void {
  if (!url) {
    addToast({ title: "下载 URL 未颁发", color: "warning" });
    return;
  }
  const link = externalLink(url);
  if (!link) {
    toastError("下载 URL 不是 http(s) 地址,未打开");
    return;
  }
  window.open(link, "_blank", "noopener,noreferrer");
}

function ArtifactRow({ artifact }: { artifact: TaskArtifact }) {
  const Icon = KIND_ICONS.get(artifact.kind) ?? FileText;
  return (
    <li className="flex items-center gap-3 border-b border-divider py-2 last:border-b-0" data-artifact={artifact.kind}>
      <Icon className="size-5 shrink-0 text-default-500" aria-hidden />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2 text-sm">
          {artifact.kind}
          {artifact.stepKey ? (
            <Chip size="sm" variant="flat">
              {artifact.stepKey}
            </Chip>
          ) : null}
        </div>
        <div className="truncate text-xs text-default-500">
          {formatSize(artifact.sizeBytes)}
          {typeof artifact.sha256 === "string" ? ` · sha256:${artifact.sha256.slice(0, 12)}…` : null}
          {artifact.expiresAt ? ` · 过期 ${formatAbsoluteTime(artifact.expiresAt)}` : null}
        </div>
      </div>
      {artifact.status === "committed" ? (
        <Button size="sm" variant="flat" startContent={<Download className="size-3.5" />} onPress={() => openDownload(artifact.downloadUrl)}>
          下载
        </Button>
      ) : (
        <Chip size="sm" variant="flat" color={artifact.status === "uploading" ? "warning" : "danger"}>
          {artifact.status}
        </Chip>
      )}
    </li>
  );
}

export function ArtifactsTab({ taskId }: { taskId: string }) {
  const artifacts = useQuery({
    queryKey: clusterKeys.artifacts(taskId),
    queryFn: ({ signal }) => clusterApi.listTaskArtifacts(taskId, { signal }),
  });

  if (artifacts.isPending) {
    return (
      <div className="flex items-center gap-2 py-6 text-sm text-default-500">
        <Spinner size="sm" /> 加载产物中…
      </div>
    );
  }
  if (artifacts.isError && !artifacts.data) {
    return <p className="py-6 text-sm text-danger">{artifacts.error.message}</p>;
  }
  const list = artifacts.data?.artifacts ?? [];
  return (
    <div>
      {list.length === 0 ? (
        <p className="py-6 text-sm text-default-500">
          该任务无产物。部分产物(如调试包)需等待服务端后台处理完成后才会出现,请稍后刷新。
        </p>
      ) : (
        <ul>
          {list.map((artifact) => (
            <ArtifactRow key={artifact.id} artifact={artifact} />
          ))}
        </ul>
      )}
      <Button
        size="sm"
        variant="light"
        className="mt-2"
        isLoading={artifacts.isFetching}
        startContent={artifacts.isFetching ? null : <RefreshCw className="size-3.5" />}
        onPress={() => void artifacts.refetch()}
      >
        刷新列表
      </Button>
    </div>
  );
}
