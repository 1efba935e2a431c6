import { inAppPath } from "../addresses/addressRules";
import { isShellAvailable } from "../shell/shellBridge";
import { toastError, toastSuccess } from "../ui/toast";

/** The desktop program's link kind that opens a view of the console after sign-in. */
export const OPEN_LINK_PREFIX = "tarvel-buyer-cluster://open?path=";

/** The desktop link that reopens `path` (a path of the console with its query). */
export function openLinkOf(path: string): string {
  return OPEN_LINK_PREFIX + encodeURIComponent(inAppPath(path));
}

type PageAddress = Pick<Location, "href" | "pathname" | "search" | "hash">;

/**
 * The address that reopens the view as it is now: in a browser the page's own address, in the
 * desktop program (whose app origin means nothing elsewhere) an open link of its URL scheme.
 */
export function currentViewLink(address: PageAddress = window.location, inDesktop = isShellAvailable()): string {
  return inDesktop ? openLinkOf(address.pathname + address.search + address.hash) : address.href;
}

/** "复制链接": copies the current view's link and says so. */
export async function copyViewLink(): Promise<void> {
  try {
    if (!navigator.clipboard) throw new Error("clipboard unavailable");
    await navigator.clipboard.writeText(currentViewLink());
    toastSuccess("链接已复制");
  } catch {
    toastError("复制失败");
  }
}
