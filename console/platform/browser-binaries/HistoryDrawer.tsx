import { Button, Chip, Drawer, DrawerBody, DrawerContent, DrawerFooter, DrawerHeader, Spinner } from "@heroui/react";
import { RotateCcw } from "lucide-react";
import { formatAbsoluteTime } from "../../cluster/format/time";
import { formatBinarySize } from "./binaryFormat";
import { kindLabel, platformLabel } from "./binaryTables";
import type { BinaryHistoryEntry } from "./types";

interface HistoryDrawerProps {
  target: { kind: string; platform: string } | null;
  isOpen: boolean;
  loading: boolean;
  entries: BinaryHistoryEntry[];
  onRollback: (entry: BinaryHistoryEntry) => void;
  onClose: () => void;
}

export function HistoryDrawer({ target, isOpen, loading, entries, onRollback, onClose }: HistoryDrawerProps) {
  let body;
  if (loading) body = <Spinner className="mx-auto my-8 block" aria-label="加载中" />;
  else if (entries.length === 0) body = <p className="py-8 text-center text-sm text-default-500">暂无历史</p>;
  else
    body = (
      <table className="w-full text-sm" aria-label="version history">
        <thead>
          <tr className="border-b border-divider text-left text-xs text-default-500">
            {["版本", "状态", "大小", "更新于", "操作"].map((c) => (
              <th key={c} className="px-2 py-2 font-normal">
                {c}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {entries.map((entry, index) => (
            <tr key={entry.id ?? `${entry.version}-${index}`} className="border-b border-divider last:border-b-0">
              <td className="px-2 py-2">
                <code className="rounded bg-default-100 px-1 text-xs">{entry.version}</code>
              </td>
              <td className="px-2 py-2">
                <Chip size="sm" variant="flat" color={entry.isCurrent ? "success" : "default"}>
                  {entry.isCurrent ? "current" : "history"}
                </Chip>
              </td>
              <td className="whitespace-nowrap px-2 py-2">{formatBinarySize(entry.sizeBytes)}</td>
              <td className="whitespace-nowrap px-2 py-2 text-xs">{formatAbsoluteTime(entry.updatedAt)}</td>
              <td className="px-2 py-2">
                {!entry.isCurrent && entry.id ? (
                  <Button
                    size="sm"
                    variant="flat"
                    color="warning"
                    startContent={<RotateCcw className="size-3.5" />}
                    onPress={() => onRollback(entry)}
                  >
                    回滚到此
                  </Button>
                ) : null}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  return (
    <Drawer isOpen={isOpen} onClose={onClose} placement="right" size="2xl">
      <DrawerContent>
        <DrawerHeader>{target ? `版本历史 — ${kindLabel(target.kind)} / ${platformLabel(target.platform)}` : ""}</DrawerHeader>
        <DrawerBody>{body}</DrawerBody>
        <DrawerFooter>
          <Button variant="flat" onPress={onClose}>
            关闭
          </Button>
        </DrawerFooter>
      </DrawerContent>
    </Drawer>
  );
}
