import { Button, Modal, ModalBody, ModalContent, ModalFooter } from "@heroui/react";
export const REPLACE_SESSION_QUESTION = "用 SSO 结果替换当前登录账号?";

/** The question itself; fetched only when a sign-in first needs it (see ReplaceSessionQuestion). */
export default function ReplaceSessionDialog({ open, onAnswer }: { open: boolean; onAnswer: (replace: boolean) => void }) {
  return (
    <Modal isOpen={open} onClose={() => onAnswer(false)} isDismissable={false} hideCloseButton size="sm">
      <ModalContent role="alertdialog" aria-label={REPLACE_SESSION_QUESTION}>
        <ModalBody className="pt-6 text-sm">{REPLACE_SESSION_QUESTION}</ModalBody>
        <ModalFooter>
          <Button variant="flat" autoFocus onPress={() => onAnswer(false)}>
            取消
          </Button>
          <Button color="danger" onPress={() => onAnswer(true)}>
            替换
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
