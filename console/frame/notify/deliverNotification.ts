import { invoke, isShellAvailable } from "../shell/shellBridge";
import { toastWarning } from "../ui/toast";
import { desktopNotificationsOn } from "./desktopNotificationSetting";
import type { Delivery } from "./notifyGate";

// The desktop program refuses longer texts.
const clip = (text: string, max: number) => {
  const characters = Array.from(text);
  return characters.length <= max ? text : `${characters.slice(0, max - 1).join("")}…`;
};

/**
 * Tells the operator: inside the page while its window has focus (a system notification would
 * only repeat what is on screen), else through the desktop program or the browser.
 */
export function deliverNotification(delivery: Delivery, open: (path: string) => void): void {
  if (document.hasFocus() || !desktopNotificationsOn()) {
    toastWarning(delivery.title, delivery.body);
    return;
  }
  const title = clip(delivery.title, 120);
  const body = clip(delivery.body, 500);
  if (isShellAvailable()) {
    // The program opens the page itself when the notification is clicked.
    invoke("show_desktop_notification", { id: delivery.kind, title, body, path: delivery.path }).catch(() => toastWarning(title, body));
    return;
  }
  const notification = new Notification(title, { body, tag: delivery.kind });
  notification.onclick = () => {
    window.focus();
    open(delivery.path);
    notification.close();
  };
}
