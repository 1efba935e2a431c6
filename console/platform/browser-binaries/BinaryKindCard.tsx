import { Button, Chip, Tooltip } from "@heroui/react";
import { ExternalLink, Hash, History, Pencil, Plus } from "lucide-react";
import { formatAbsoluteTime } from "../../cluster/format/time";
import { formatBinarySize, shortDigest } from "./binaryFormat";
import { binaryPlatforms, type BinaryKind } from "./binaryTables";
import type { BinaryEntry } from "./types";

const COLUMNS = ["平台", "当前版本", "下载 URL", "大小", "SHA-256", "更新于", "操作"];

interface BinaryKindCardProps {
  kind: BinaryKind;
  entries: BinaryEntry[];
  onOpen: (url: string) => void;
  onEdit: (entry: BinaryEntry) => void;
  onHistory: (kind: string, platform: string) => void;
  onPublish: (kind: string, platform: string) => void;
}

function IconButton({ tip, onPress, children }: { tip: string; onPress: () => void; children: React.ReactNode }) {
  return (
    <Tooltip content={tip}>
      <Button isIconOnly size="sm" variant="light" aria-label={tip} onPress={onPress}>
        {children}
      </Button>
    </Tooltip>
  );
}

export function BinaryKindCard({ kind, entries, onOpen, onEdit, onHistory, onPublish }: BinaryKindCardProps) {
  const byPlatform = new Map(entries.map((e) => [e.platform, e]));
  return (
    <section className="rounded-xl border border-divider bg-content1" aria-label={kind.label}>
      <div className="flex items-center gap-2 border-b border-divider px-4 py-3">
        <Chip size="sm" variant="flat" color={kind.tone}>
          {kind.label}
        </Chip>
        <span className="text-xs text-default-500">{`${entries.length} / 4 platforms registered`}</span>
      </div>
      <div className="overflow-x-auto">
        <table className="w-full text-sm" aria-label={`${kind.label} binaries`}>
          <thead>
            <tr className="border-b border-divider text-left text-xs text-default-500">
              {COLUMNS.map((c) => (
                <th key={c} className="px-3 py-2 font-normal">
                  {c}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {binaryPlatforms.map((platform) => {
              const entry = byPlatform.get(platform.key);
              return (
                <tr key={platform.key} data-platform={platform.key} className="border-b border-divider last:border-b-0">
                  <td className="whitespace-nowrap px-3 py-2">{platform.label}</td>
                  {entry ? (
                    <>
                      <td className="px-3 py-2">
                        <code className="rounded bg-default-100 px-1 text-xs">{entry.version}</code>
                      </td>
                      <td className="px-3 py-2">
                        <div className="flex items-center gap-1">
                          <span className="block max-w-[280px] truncate font-mono text-xs" title={entry.downloadUrl}>
                            {entry.downloadUrl}
                          </span>
                          <IconButton tip="打开下载地址" onPress={() => onOpen(entry.downloadUrl)}>
                            <ExternalLink className="size-3.5" />
                          </IconButton>
                        </div>
                      </td>
                      <td className="whitespace-nowrap px-3 py-2">{formatBinarySize(entry.sizeBytes)}</td>
                      <td className="px-3 py-2">
                        <span className="inline-flex items-center gap-1 font-mono text-xs" title={entry.sha256 || "未填"}>
                          <Hash className="size-3 text-default-400" aria-hidden />
                          {shortDigest(entry.sha256)}
                        </span>
                      </td>
                      <td className="whitespace-nowrap px-3 py-2 text-xs">{formatAbsoluteTime(entry.updatedAt)}</td>
                      <td className="whitespace-nowrap px-3 py-2">
                        <IconButton tip="编辑(改 URL/sha256/size,不切版本)" onPress={() => onEdit(entry)}>
                          <Pencil className="size-3.5" />
                        </IconButton>
                        <IconButton tip="历史版本" onPress={() => onHistory(kind.key, platform.key)}>
                          <History className="size-3.5" />
                        </IconButton>
                      </td>
                    </>
                  ) : (
                    <>
                      <td colSpan={5} className="px-3 py-2 text-xs italic text-default-400">
                        {`未发布——该平台用户启动会被提示「${kind.label} 暂未发布到该平台」并阻断`}
                      </td>
                      <td className="px-3 py-2">
                        <Tooltip content="跳转上传表单(kind/platform 已预填)">
                          <Button
                            size="sm"
                            variant="flat"
                            color="primary"
                            startContent={<Plus className="size-3.5" />}
                            onPress={() => onPublish(kind.key, platform.key)}
                          >
                            发布
                          </Button>
                        </Tooltip>
                      </td>
                    </>
                  )}
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </section>
  );
}
