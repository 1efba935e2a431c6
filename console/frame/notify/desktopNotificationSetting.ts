import { isShellAvailable } from "../shell/shellBridge";

// The "桌面通知" switch, kept per browser profile. The desktop program notifies unless it is
// turned off; a browser only once the operator turned it on and allowed the page to.
const STORAGE_KEY = "tarvel_desktop_notifications";

type Permission = "default" | "denied" | "granted";
const browserPermission = (): Permission | null => (typeof Notification === "undefined" ? null : (Notification.permission as Permission));

export function desktopNotificationsOn(): boolean {
  const stored = localStorage.getItem(STORAGE_KEY);
  if (isShellAvailable()) return stored !== "0";
  return stored === "1" && browserPermission() === "granted";
}

/**
 * Turns the switch; turning it on in a browser asks for the permission first (the only place
 * the console ever asks). Resolves with the switch's state afterwards: off when the browser
 * has no notifications or the permission was refused.
 */
export async function setDesktopNotifications(on: boolean): Promise<boolean> {
  if (on && !isShellAvailable()) {
    if (browserPermission() === null) return false;
    const answer = browserPermission() === "granted" ? "granted" : await Notification.requestPermission();
    if (answer !== "granted") return false;
  }
  localStorage.setItem(STORAGE_KEY, on ? "1" : "0");
  return on;
}
