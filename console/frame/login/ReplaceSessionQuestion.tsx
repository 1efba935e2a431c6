import { Button, Modal, ModalBody, ModalContent, ModalFooter } from "@heroui/react";
import { useCallback, useEffect, useRef, useState, type ReactElement } from "react";

export const REPLACE_SESSION_QUESTION = "用 SSO 结果替换当前登录账号?";

/**
 * Asks whether a sign-in that nobody requested in this page may replace the signed-in
 * account. `ask` resolves with the answer; closing the dialog or leaving the screen counts
 * as 取消, so nothing is replaced without an explicit 替换.
 */
export function useReplaceSessionQuestion(): { ask: () => Promise<boolean>; dialog: ReactElement } {
  const [open, setOpen] = useState(false);
  const pending = useRef<((replace: boolean) => void) | null>(null);

  const answer = useCallback((replace: boolean) => {
    const resolve = pending.current;
    pending.current = null;
    setOpen(false);
    resolve?.(replace);
  }, []);

  const ask = useCallback(() => {
    pending.current?.(false);
    setOpen(true);
    return new Promise<boolean>((resolve) => {
      pending.current = resolve;
    });
  }, []);

  useEffect(() => () => pending.current?.(false), []);

  const dialog = (
    <Modal isOpen={open} onClose={() => answer(false)} isDismissable={false} hideCloseButton size="sm">
      <ModalContent role="alertdialog" aria-label={REPLACE_SESSION_QUESTION}>
        <ModalBody className="pt-6 text-sm">{REPLACE_SESSION_QUESTION}</ModalBody>
        <ModalFooter>
          <Button variant="flat" autoFocus onPress={() => answer(false)}>
            取消
          </Button>
          <Button color="danger" onPress={() => answer(true)}>
            替换
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
  return { ask, dialog };
}
