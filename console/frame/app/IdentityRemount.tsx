import { Fragment, useSyncExternalStore, type ReactNode } from "react";

// Counts identity changes; every change rebuilds everything below IdentityRemount so that no
// view keeps data of the previous identity.

let identityCounter = 0;
const subscribers = new Set<() => void>();

export function noteIdentityChange(): void {
  identityCounter += 1;
  subscribers.forEach((notify) => notify());
}

function subscribe(notify: () => void): () => void {
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

export function IdentityRemount({ children }: { children: ReactNode }) {
  const counter = useSyncExternalStore(subscribe, () => identityCounter);
  return <Fragment key={counter}>{children}</Fragment>;
}
