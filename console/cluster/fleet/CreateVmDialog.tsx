import { Button, Chip, Input, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader, Select, SelectItem, Skeleton } from "@heroui/react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { TriangleAlert } from "lucide-react";
import { useState } from "react";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { CloudCredential, VmCreateBody } from "../api/types";
import { providerLabel, providerStyle } from "../tables/vmFleet";
import {
  advancedFieldError,
  buildCreateBody,
  canCreate,
  instanceSpecError,
  MAX_VMS_PER_ORDER,
  parseCount,
  regionError,
  type CreateVmFields,
} from "./createVmForm";
import { SpecPreviewBox } from "./SpecPreviewBox";
import { useDebouncedValue } from "./useDebouncedValue";

// Typing a machine type asks for its pool sizing once the typing pauses, not per character.
const PREVIEW_DEBOUNCE_MS = 350;

interface CreateVmDialogProps {
  isOpen: boolean;
  onClose: () => void;
  /** Kept by the page so that 取消 does not lose what was typed. */
  fields: CreateVmFields;
  onFieldsChange: (fields: CreateVmFields) => void;
  /** Resolves on success; the page then resets the fields and closes the dialog. */
  onCreate: (body: VmCreateBody) => Promise<unknown>;
}

function CredentialChoice({
  credentials,
  value,
  onChange,
}: {
  credentials: CloudCredential[];
  value: string;
  onChange: (credential: CloudCredential) => void;
}) {
  return (
    <Select
      label="云账号"
      isRequired
      size="sm"
      selectedKeys={value ? [value] : []}
      onSelectionChange={(keys) => {
        const id = [...keys][0];
        const credential = credentials.find((c) => c.id === id);
        if (credential) onChange(credential);
      }}
      items={credentials}
    >
      {(c) => (
        <SelectItem key={c.id} textValue={`${c.name} · ${providerLabel(c.provider)}`}>
          <div className="flex items-center gap-2">
            <span>{c.name}</span>
            <span className="text-xs text-default-500">{providerLabel(c.provider)}</span>
            {c.isDefault ? (
              <Chip size="sm" variant="flat" color="primary">
                默认
              </Chip>
            ) : null}
          </div>
        </SelectItem>
      )}
    </Select>
  );
}

const ADVANCED_FIELDS = [
  { key: "capacity", label: "capacity (max)", preview: "max" },
  { key: "minInstances", label: "minInstances", preview: "min" },
  { key: "targetIdle", label: "targetIdle", preview: "targetIdle" },
  { key: "idleReapMs", label: "idleReapMs", preview: "idleReapMs" },
] as const;

export function CreateVmDialog({ isOpen, onClose, fields, onFieldsChange, onCreate }: CreateVmDialogProps) {
  const [advancedOpen, setAdvancedOpen] = useState(false);
  const [creating, setCreating] = useState(false);
  const set = (patch: Partial<CreateVmFields>) => onFieldsChange({ ...fields, ...patch });

  const credentialsQuery = useQuery({
    queryKey: clusterKeys.cloudCredentials(),
    queryFn: ({ signal }) => clusterApi.listCloudCredentials({ signal }),
    enabled: isOpen,
  });
  const credentials = credentialsQuery.data ?? [];
  const credential = credentials.find((c) => c.id === fields.credentialId);
  const provider = credential ? providerStyle(credential.provider) : undefined;

  const spec = useDebouncedValue(fields.instanceSpec.trim(), PREVIEW_DEBOUNCE_MS);
  const region = useDebouncedValue(fields.region.trim(), PREVIEW_DEBOUNCE_MS);
  const previewQuery = useQuery({
    queryKey: clusterKeys.vmSpecLimits(credential?.provider ?? "", spec, region, fields.credentialId),
    queryFn: ({ signal }) =>
      clusterApi.getSpecLimits(
        { provider: credential!.provider, instanceType: spec, region, credentialId: fields.credentialId },
        { signal },
      ),
    enabled: isOpen && credential !== undefined && spec !== "",
    staleTime: 60_000,
    // While the next answer is on its way the box keeps the last one instead of jumping.
    placeholderData: keepPreviousData,
  });
  const preview = fields.instanceSpec.trim() && credential && !previewQuery.isError ? previewQuery.data : undefined;

  const count = parseCount(fields.count);
  const create = async () => {
    setCreating(true);
    try {
      await onCreate(buildCreateBody(fields));
      setAdvancedOpen(false);
    } catch {
      // Reported by a toast; the dialog stays open with what was typed.
    } finally {
      setCreating(false);
    }
  };

  return (
    <Modal isOpen={isOpen} onOpenChange={(open) => !open && !creating && onClose()} size="lg" scrollBehavior="inside">
      <ModalContent>
        <ModalHeader className="flex-col gap-0.5">
          <span>创建集群节点 VM</span>
          <span className="text-xs font-normal text-default-500">走 CloudAdapterFactory 真实 RunInstances · 单次上限 20 台</span>
        </ModalHeader>
        <ModalBody className="gap-3">
          {credentialsQuery.isPending ? (
            <Skeleton className="h-12 w-full rounded-lg" />
          ) : credentials.length === 0 ? (
            <div className="flex items-start gap-2 rounded-lg bg-warning/10 p-3 text-sm text-warning">
              <TriangleAlert className="mt-0.5 size-4 shrink-0" />
              <span>
                {credentialsQuery.isError
                  ? `云账号加载失败:${credentialsQuery.error.message}`
                  : "未配置云账号 —— 请先在「云账号管理」添加 AWS / 阿里云 / 腾讯云等凭证,否则无法开机器。"}
              </span>
            </div>
          ) : (
            <CredentialChoice
              credentials={credentials}
              value={fields.credentialId}
              onChange={(c) => set({ credentialId: c.id, ...(c.region ? { region: c.region } : {}) })}
            />
          )}
          <Input
            label="区域代码"
            size="sm"
            isRequired
            isDisabled={!credential}
            value={fields.region}
            onValueChange={(region) => set({ region })}
            placeholder={provider ? provider.regionExample : "先选云账号"}
            description={credential ? `${providerLabel(credential.provider)} 区域代码` : undefined}
            isInvalid={regionError(fields.region) !== undefined}
            errorMessage={regionError(fields.region)}
          />
          <Input
            label="数量"
            size="sm"
            type="number"
            min={1}
            max={MAX_VMS_PER_ORDER}
            value={fields.count}
            onValueChange={(text) => set({ count: text })}
            isInvalid={count < 1}
            errorMessage="1–20"
          />
          <Input
            label="实例规格"
            size="sm"
            isDisabled={!credential}
            value={fields.instanceSpec}
            onValueChange={(instanceSpec) => set({ instanceSpec })}
            placeholder={provider ? provider.specExample : "留空用系统默认"}
            description="留空用 CLUSTER_NODE_INSTANCE_SPEC 系统默认规格"
            isInvalid={instanceSpecError(fields.instanceSpec) !== undefined}
            errorMessage={instanceSpecError(fields.instanceSpec)}
          />
          {preview ? <SpecPreviewBox limits={preview} /> : null}
          <div className="rounded-lg border border-divider">
            <button
              type="button"
              className="flex w-full items-center justify-between px-3 py-2 text-xs text-default-600 hover:bg-default-100"
              aria-expanded={advancedOpen}
              onClick={() => setAdvancedOpen((open) => !open)}
            >
              <span>高级:手动覆盖 pool 参数</span>
              <span>{advancedOpen ? "收起 ▴" : "展开 ▾"}</span>
            </button>
            {advancedOpen ? (
              <div className="space-y-2 border-t border-divider p-3">
                <div className="grid grid-cols-2 gap-2">
                  {ADVANCED_FIELDS.map(({ key, label, preview: from }) => (
                    <Input
                      key={key}
                      label={label}
                      size="sm"
                      type="number"
                      value={fields[key]}
                      onValueChange={(text) => set({ [key]: text })}
                      isInvalid={advancedFieldError(key, fields[key]) !== undefined}
                      errorMessage={advancedFieldError(key, fields[key])}
                      placeholder={preview ? String(preview[from]) : key === "idleReapMs" ? "300000" : "留空自动"}
                    />
                  ))}
                </div>
                <p className="text-xs text-default-500">
                  四项相互独立、均可选,留空的项使用自动推算值。
                  <span className="text-warning">手动调高 capacity 会超出 VM 安全承载,慎用。</span>
                </p>
              </div>
            ) : null}
          </div>
        </ModalBody>
        <ModalFooter>
          <Button variant="light" onPress={onClose} isDisabled={creating}>
            取消
          </Button>
          <Button color="primary" isDisabled={!canCreate(fields)} isLoading={creating} onPress={() => void create()}>
            {`创建 ${count} 台`}
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
