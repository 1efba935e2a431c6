import { Button, Modal, ModalBody, ModalContent, ModalFooter } from "@heroui/react";
import type { SignInQuestion } from "./signInQuestions";

/** The question itself; fetched only when a sign-in first needs it (see ReplaceSessionQuestion). */
export default function ReplaceSessionDialog({
  open,
  question,
  onAnswer,
}: {
  open: boolean;
  question: SignInQuestion;
  onAnswer: (take: boolean) => void;
}) {
  return (
    <Modal isOpen={open} onClose={() => onAnswer(false)} isDismissable={false} hideCloseButton size="sm">
      <ModalContent role="alertdialog" aria-label={question.text}>
        <ModalBody className="pt-6 text-sm">
          <p>{question.text}</p>
          {question.detail ? <p className="font-medium">{question.detail}</p> : null}
        </ModalBody>
        <ModalFooter>
          <Button variant="flat" autoFocus onPress={() => onAnswer(false)}>
            取消
          </Button>
          <Button color="danger" onPress={() => onAnswer(true)}>
            {question.confirm}
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
