import { addToast, getToastQueue, ToastProvider } from "@heroui/react";
import type { TransitionEvent } from "react";

// The toolkit's side of the console's toasts, loaded with the first one (see toast.ts).

type ToastRequest = Parameters<typeof addToast>[0];

/** Queues a toast; the queue exists before the region mounts, so nothing asked for early is lost. */
export function enqueueToast(request: ToastRequest): void {
  getToastQueue();
  addToast(request);
}

/**
 * The toolkit keeps every element whose transition it saw start, page-wide, until it sees that
 * transition end. A toast is taken out of the page while its exit slide still runs, so the end
 * never comes and the toast, with everything it drew, stayed held for the page's life (two or
 * three toasts a minute on a busy cluster). Nothing waits for a toast's transitions, so they
 * are not let out of the toast area.
 */
const keepInside = (event: TransitionEvent) => event.stopPropagation();

export function ToastRegion() {
  return (
    <div className="contents" onTransitionRun={keepInside}>
      <ToastProvider placement="top-right" />
    </div>
  );
}
