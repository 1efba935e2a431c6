import { Alert, Button, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader } from "@heroui/react";
import type { OpsVm } from "./types";

interface DeleteRecordDialogProps {
  vm: OpsVm | null;
  deleting: boolean;
  error: string;
  onConfirm: () => void;
  onClose: () => void;
}

/** Removes the record of a destroyed VM; while the request runs nothing can close it. */
export function DeleteRecordDialog({ vm, deleting, error, onConfirm, onClose }: DeleteRecordDialogProps) {
  const destroyed = vm?.status === "deleted";
  return (
    <Modal
      isOpen={vm !== null}
      onClose={onClose}
      isDismissable={!deleting}
      isKeyboardDismissDisabled={deleting}
      hideCloseButton={deleting}
    >
      <ModalContent>
        <ModalHeader>删除 VM 记录</ModalHeader>
        <ModalBody className="text-sm">
          <p className="break-all font-mono text-xs">{vm?.id}</p>
          <p className="text-default-600">{vm?.enterpriseName || vm?.enterpriseId}</p>
          <p className="text-default-600">
            {destroyed
              ? "该实例已标记为已销毁。确认后从 VM 清单移除，历史审计保留。"
              : `当前状态为 ${vm?.status ?? ""}，暂不能删除记录。若已在云平台销毁，请先同步实例状态；仍存在的云实例需先完成销毁。`}
          </p>
          {error ? <Alert color="danger" title={error} /> : null}
        </ModalBody>
        <ModalFooter>
          <Button variant="flat" isDisabled={deleting} onPress={onClose}>
            取消
          </Button>
          <Button color="danger" isDisabled={!destroyed} isLoading={deleting} onPress={onConfirm}>
            确认删除记录
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
