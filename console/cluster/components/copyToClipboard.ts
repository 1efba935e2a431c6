import { toastError, toastSuccess } from "../../frame/ui/toast";

/** Copies a value and says so; a refusing or missing clipboard says "复制失败". */
export async function copyToClipboard(value: string, label: string): Promise<void> {
  try {
    if (!navigator.clipboard) throw new Error("clipboard unavailable");
    await navigator.clipboard.writeText(value);
    toastSuccess(`${label} 已复制`);
  } catch {
    toastError("复制失败");
  }
}
