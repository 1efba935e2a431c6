import { lazy, Suspense, useCallback, useEffect, useRef, useState, type ReactElement } from "react";
import type { SignInQuestion } from "./signInQuestions";

// Few sign-ins ever ask, so the dialog's code comes with the first question.
const loadDialog = () => import("./ReplaceSessionDialog");
const ReplaceSessionDialog = lazy(loadDialog);

/**
 * Asks whether a sign-in that nobody requested in this page may be taken (replacing the
 * signed-in account, if any). `ask` resolves with the answer; closing the dialog or leaving
 * the screen counts as 取消, so nothing is taken without an explicit yes. A question that
 * cannot be shown (its code could not be fetched) counts as 取消 too.
 */
export function useReplaceSessionQuestion(): {
  ask: (question: SignInQuestion) => Promise<boolean>;
  dialog: ReactElement | null;
} {
  const [open, setOpen] = useState(false);
  const [question, setQuestion] = useState<SignInQuestion | null>(null);
  const [loaded, setLoaded] = useState(false);
  const pending = useRef<((replace: boolean) => void) | null>(null);

  const answer = useCallback((replace: boolean) => {
    const resolve = pending.current;
    pending.current = null;
    setOpen(false);
    resolve?.(replace);
  }, []);

  const ask = useCallback(
    (asked: SignInQuestion) => {
    pending.current?.(false);
    setQuestion(asked);
    const answered = new Promise<boolean>((resolve) => {
      pending.current = resolve;
    });
    const asking = pending.current;
    loadDialog().then(
      () => {
        // Superseded or abandoned while the code arrived: nothing to show.
        if (pending.current !== asking) return;
        setLoaded(true);
        setOpen(true);
      },
      (error: unknown) => {
        console.warn("[console] the replace-account question could not be shown:", error);
        if (pending.current === asking) answer(false);
      },
    );
    return answered;
    },
    [answer],
  );

  useEffect(
    () => () => {
      pending.current?.(false);
      pending.current = null;
    },
    [],
  );

  const dialog = loaded && question ? (
    <Suspense fallback={null}>
      <ReplaceSessionDialog open={open} question={question} onAnswer={answer} />
    </Suspense>
  ) : null;
  return { ask, dialog };
}
