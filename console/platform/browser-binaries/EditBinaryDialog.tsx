import { Input, Textarea } from "@heroui/react";
import { BinaryFormDialog, Sha256Input, SizeBytesInput } from "./BinaryFormDialog";
import { kindLabel, platformLabel } from "./binaryTables";
import type { BinaryEntry, EditForm } from "./types";

interface EditBinaryDialogProps {
  entry: BinaryEntry | null;
  form: EditForm;
  saving: boolean;
  onChange: (form: EditForm) => void;
  onSave: () => void;
  onClose: () => void;
}

export function EditBinaryDialog({ entry, form, saving, onChange, onSave, onClose }: EditBinaryDialogProps) {
  const set = (key: keyof EditForm) => (value: string) => onChange({ ...form, [key]: value });
  const example = entry ? `https://cdn.example.com/browser-binaries/${entry.kind}-${entry.platform}-${entry.version}.zip` : "";
  return (
    <BinaryFormDialog
      isOpen={entry !== null}
      title={entry ? `编辑二进制 — ${kindLabel(entry.kind)} / ${platformLabel(entry.platform)} v${entry.version}` : ""}
      submitLabel="保存"
      busy={saving}
      onSubmit={onSave}
      onClose={onClose}
    >
      <p className="rounded-lg bg-warning/10 px-3 py-2 text-xs text-warning">
        说明:本编辑只改 download_url / sha256 / size,<b>不切版本</b>
        。客户端按 version 命中本地缓存,URL 改动只影响首次下载。如需上线新版本,请用顶部「上传新版本」按钮。
      </p>
      <Input
        variant="bordered"
        label="Download URL"
        isRequired
        placeholder={example}
        description="可指向 tarvel-core 自服务路径(默认)或 CDN URL"
        value={form.downloadUrl}
        onValueChange={set("downloadUrl")}
      />
      <Sha256Input value={form.sha256} onValueChange={set("sha256")} />
      <SizeBytesInput value={form.sizeBytes} onValueChange={set("sizeBytes")} idleDescription="客户端用于显示下载进度" />
      <Textarea
        variant="bordered"
        label="Notes(可选,审计用)"
        minRows={2}
        placeholder="如:从 GitHub Release 切到 Cloudflare R2"
        value={form.notes}
        onValueChange={set("notes")}
      />
    </BinaryFormDialog>
  );
}
