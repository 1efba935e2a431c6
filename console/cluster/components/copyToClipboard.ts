import { addToast } from "@heroui/react";

/** Copies a value and says so; a refusing or missing clipboard says "复制失败". */
export async function copyToClipboard(value: string, label: string): Promise<void> {
  try {
    if (!navigator.clipboard) throw new Error("clipboard unavailable");
    await navigator.clipboard.writeText(value);
    addToast({ title: `${label} 已复制`, color: "success" });
  } catch {
    addToast({ title: "复制失败", color: "danger" });
  }
}
