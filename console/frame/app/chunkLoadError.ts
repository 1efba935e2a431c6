// A script of the console that could not be fetched: the console was updated on the server
// since this page loaded (its file names changed), or the connection dropped. Each engine words
// the failure of a dynamic import differently; Vite's own preload helper adds one more.
const CHUNK_FAILURE_PATTERNS = [
  /Failed to fetch dynamically imported module/i, // Chromium
  /Importing a module script failed/i, // WebKit
  /error loading dynamically imported module/i, // Gecko
  /Unable to preload CSS/i, // Vite
];

export function isChunkLoadError(error: unknown): boolean {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return CHUNK_FAILURE_PATTERNS.some((pattern) => pattern.test(message));
}

export const CHUNK_LOAD_TITLE = "无法加载控制台的程序文件";
export const CHUNK_LOAD_HINT = "控制台可能刚刚更新，或网络连接中断。重新加载页面即可继续。";
