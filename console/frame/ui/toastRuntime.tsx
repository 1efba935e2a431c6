import { addToast, getToastQueue, ToastProvider } from "@heroui/react";

// The toolkit's side of the console's toasts, loaded with the first one (see toast.ts).

type ToastRequest = Parameters<typeof addToast>[0];

/** Queues a toast; the queue exists before the region mounts, so nothing asked for early is lost. */
export function enqueueToast(request: ToastRequest): void {
  getToastQueue();
  addToast(request);
}

export function ToastRegion() {
  return <ToastProvider placement="top-right" />;
}
