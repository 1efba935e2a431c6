const clock = (at: number) => {
  const d = new Date(at);
  return [d.getHours(), d.getMinutes(), d.getSeconds()].map((n) => String(n).padStart(2, "0")).join(":");
};

/** The bar's line; without a time when nothing has answered since the console started. */
export function connectionLostText(lastAnsweredAt: number | undefined): string {
  return lastAnsweredAt === undefined
    ? "与控制面失去连接 · 正在重连…"
    : `与控制面失去连接 · 数据更新于 ${clock(lastAnsweredAt)} · 正在重连…`;
}
