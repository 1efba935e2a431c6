/** "初次执行" for the first run, "第 n 次执行" for later ones. */
export function attemptText(attempt: number | undefined): string {
  return attempt ? `第 ${attempt + 1} 次执行` : "初次执行";
}
