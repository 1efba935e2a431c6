import { Button, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader } from "@heroui/react";
import type { ClusterNode } from "../api/types";

interface DeleteNodeDialogProps {
  node: ClusterNode | null;
  onCancel: () => void;
  onConfirm: (node: ClusterNode) => void;
}

/** Asks once before a node is deleted; confirming closes the dialog while the request runs. */
export function DeleteNodeDialog({ node, onCancel, onConfirm }: DeleteNodeDialogProps) {
  return (
    <Modal isOpen={node !== null} onOpenChange={(open) => !open && onCancel()} size="sm">
      <ModalContent>
        <ModalHeader>确认删除节点</ModalHeader>
        <ModalBody>
          <p className="text-sm">{`确定要删除节点 ${node?.nodeName ?? ""} 吗?此操作不可恢复。`}</p>
        </ModalBody>
        <ModalFooter>
          <Button variant="light" onPress={onCancel}>
            取消
          </Button>
          <Button color="danger" onPress={() => node && onConfirm(node)}>
            删除
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
