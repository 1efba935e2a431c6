import { invoke, isShellAvailable } from "../../frame/shell/shellBridge";
import { toastError } from "../../frame/ui/toast";
import { openableAddress } from "./downloadAddress";

/** Opens a download address in the system browser (desktop) or a new tab (browser). */
export async function openExternal(raw: string): Promise<void> {
  const url = openableAddress(raw);
  if (!url) {
    toastError(`无法打开链接:URL 格式无效(${raw.slice(0, 60)})`);
    return;
  }
  if (!isShellAvailable()) {
    window.open(url, "_blank", "noopener,noreferrer");
    return;
  }
  try {
    await invoke("open_external_url", { url });
  } catch (error) {
    toastError(`无法打开链接:${String(error)}`);
  }
}
