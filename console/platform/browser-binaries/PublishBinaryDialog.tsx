import { Input, Select, SelectItem, Textarea } from "@heroui/react";
import { useBuyerApi } from "../../frame/api";
import { BinaryFormDialog, Sha256Input, SizeBytesInput } from "./BinaryFormDialog";
import { archiveTypes, binaryKinds, binaryPlatforms } from "./binaryTables";
import type { PublishForm } from "./types";

interface PublishBinaryDialogProps {
  isOpen: boolean;
  form: PublishForm;
  publishing: boolean;
  onChange: (form: PublishForm) => void;
  onPublish: () => void;
  onClose: () => void;
}

function choice(keys: "all" | Set<React.Key>): string | undefined {
  return keys === "all" ? undefined : (keys.values().next().value as string | undefined);
}

export function PublishBinaryDialog({ isOpen, form, publishing, onChange, onPublish, onClose }: PublishBinaryDialogProps) {
  const set = (key: keyof PublishForm) => (value: string) => onChange({ ...form, [key]: value });
  const pick = (key: keyof PublishForm) => (keys: "all" | Set<React.Key>) => {
    const value = choice(keys);
    // The selects are required: a cleared choice keeps the previous one.
    if (value) set(key)(value);
  };
  const serverOrigin = new URL(useBuyerApi().baseUrl, window.location.href).origin;
  const example = `${serverOrigin}/static/browser-binaries/${form.kind}-${form.platform}-1.0.0.zip`;
  return (
    <BinaryFormDialog isOpen={isOpen} title="上传新版本" submitLabel="上传" busy={publishing} onSubmit={onPublish} onClose={onClose}>
      <p className="text-xs text-default-500">
        提交后该 (kind, platform) 的当前版本自动切到新行;旧 current 转为历史,可后续回滚。
      </p>
      <div className="grid grid-cols-2 gap-3">
        <Select label="内核" isRequired variant="bordered" selectedKeys={[form.kind]} onSelectionChange={pick("kind")}>
          {binaryKinds.map((k) => (
            <SelectItem key={k.key}>{k.label}</SelectItem>
          ))}
        </Select>
        <Select
          label="平台"
          isRequired
          variant="bordered"
          selectedKeys={[form.platform]}
          onSelectionChange={pick("platform")}
        >
          {binaryPlatforms.map((p) => (
            <SelectItem key={p.key}>{p.label}</SelectItem>
          ))}
        </Select>
      </div>
      <Input
        variant="bordered"
        label="Version"
        isRequired
        placeholder="142.0.7444.175 / 5.1.0 / 0.3.0"
        description="语义化版本;同 (kind, platform, version) 不可重复"
        value={form.version}
        onValueChange={set("version")}
      />
      <Input
        variant="bordered"
        label="Download URL"
        isRequired
        placeholder={example}
        value={form.downloadUrl}
        onValueChange={set("downloadUrl")}
      />
      <div className="grid grid-cols-2 gap-3">
        <Sha256Input value={form.sha256} onValueChange={set("sha256")} />
        <SizeBytesInput value={form.sizeBytes} onValueChange={set("sizeBytes")} />
      </div>
      <Select
        label="Archive type"
        variant="bordered"
        selectedKeys={[form.archiveType]}
        onSelectionChange={pick("archiveType")}
      >
        {archiveTypes.map((t) => (
          <SelectItem key={t}>{t}</SelectItem>
        ))}
      </Select>
      <Textarea
        variant="bordered"
        label="Notes(可选)"
        minRows={2}
        placeholder="如:Chromium 142 安全更新,修复 CVE-2026-1234"
        value={form.notes}
        onValueChange={set("notes")}
      />
    </BinaryFormDialog>
  );
}
