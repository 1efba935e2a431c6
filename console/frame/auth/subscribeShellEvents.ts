import { isShellAvailable, listen } from "../shell/shellBridge";
import { restoreSession } from "./sessionSync";

const SESSION_EVENTS = ["tarvel-identity-changed", "tarvel-session-changed"] as const;

/** Follows the shell's store: every change reconciles the page. */
export function subscribeShellEvents(): () => void {
  if (!isShellAvailable()) return () => undefined;
  const stops: Array<() => void> = [];
  const stopAll = () => stops.splice(0).forEach((stop) => stop());
  try {
    for (const event of SESSION_EVENTS) {
      stops.push(listen(event, () => void restoreSession().catch(() => undefined)));
    }
  } catch {
    stopAll();
    return () => undefined;
  }
  return stopAll;
}
