import { describe, expect, test } from "vitest";
import { happeningOfAlert, happeningOfCentre, happeningOfEvent, type Happening } from "./happenings";
import { NOTIFY_WINDOW_MS, NotifyGate, type Delivery, type SeenStore } from "./notifyGate";

// A gate on a hand-driven clock: timers run when the test moves time past them.
function gateAt(store?: SeenStore) {
  let now = 1_000_000;
  const timers: Array<{ at: number; run: () => void; cancelled: boolean }> = [];
  const delivered: Delivery[] = [];
  const gate = new NotifyGate({
    now: () => now,
    schedule: (run, delayMs) => {
      const timer = { at: now + delayMs, run, cancelled: false };
      timers.push(timer);
      return () => (timer.cancelled = true);
    },
    deliver: (delivery) => delivered.push(delivery),
    store,
  });
  const advance = (ms: number) => {
    now += ms;
    for (const timer of timers.splice(0)) {
      if (timer.cancelled) continue;
      if (timer.at <= now) timer.run();
      else timers.push(timer);
    }
  };
  return { gate, delivered, advance };
}

const offline = (node: string) => happeningOfEvent("node.offline", { nodeId: node, message: `节点 ${node} 心跳超时,已离线` })!;
const bodies = (delivered: Delivery[]) => delivered.map((d) => d.body);

describe("what is worth a notification", () => {
  test.each<[string, unknown, Partial<Happening> | null]>([
    ["node.offline", { nodeId: "n-1", message: "节点 edge-1 心跳超时,已离线" }, { kind: "node", title: "节点离线", body: "节点 edge-1 心跳超时,已离线", path: "/nodes?node=n-1" }],
    ["node.error", { nodeId: "n 2" }, { kind: "node", title: "节点异常", path: "/nodes?node=n%202" }],
    ["vm.provision-failed", { vmId: "vm-9", message: "cloud-init 超时" }, { kind: "vm", title: "VM 预配失败", path: "/nodes/fleet?vm=vm-9" }],
    ["budget.alert", { message: "当日消耗 92%", level: "warning" }, { kind: "budget", title: "预算告警", path: "/scaling/budget" }],
    ["task.failed", { taskId: "t-1" }, null],
    ["vm.created", { vmId: "vm-9" }, null],
  ])("%s", (type, data, expected) => {
    const happening = happeningOfEvent(type, data);
    if (expected === null) expect(happening).toBeNull();
    else expect(happening).toMatchObject(expected);
  });

  test("only serious alerts that point at the tasks are a burst of failures", () => {
    const burst = { id: "al-7", level: "warning", message: "1 分钟内 6 个任务失败", link: "/tasks/failures" };
    expect(happeningOfAlert(burst)).toMatchObject({ kind: "task-burst", path: "/tasks/failures" });
    expect(happeningOfAlert({ ...burst, level: "info" })).toBeNull();
    // Heartbeat alerts come as node events already.
    expect(happeningOfAlert({ ...burst, level: "error", link: "/nodes" })).toBeNull();
  });

  test("centre notifications follow the operator's preferences; unknown titles and read ones are left out", () => {
    const record = { id: "ntf-1", title: "VM 创建成功", body: "VM vm-1 就绪", isRead: false };
    expect(happeningOfCentre(record, {})).toMatchObject({ kind: "centre", path: "/settings/notifications" });
    expect(happeningOfCentre(record, { vm_created: false })).toBeNull();
    expect(happeningOfCentre({ ...record, isRead: true }, {})).toBeNull();
    expect(happeningOfCentre({ ...record, title: "任务完成" }, {})).toBeNull();
    // A node going offline has no switch: it always needs the operator.
    expect(happeningOfCentre({ ...record, title: "节点离线" }, { vm_created: false })).toMatchObject({ kind: "node", path: "/nodes" });
    expect(happeningOfCentre({ ...record, title: "预算告警" }, { budget_alert: false })).toBeNull();
  });
});

describe("telling each happening once, without floods", () => {
  test("the same happening from a reconnected stream, a re-read list or the centre is told once", () => {
    const centreOffline = { id: "ntf-2", title: "节点离线", body: "节点 edge-1 心跳超时,已离线", isRead: false };
    const { gate, delivered, advance } = gateAt();
    gate.offer(offline("edge-1"));
    advance(NOTIFY_WINDOW_MS);
    gate.offer(offline("edge-1"));
    gate.offer(happeningOfCentre(centreOffline, {})!);
    gate.offer(happeningOfCentre(centreOffline, {})!);
    const failed = happeningOfEvent("vm.provision-failed", { vmId: "vm-1", message: "镜像拉取失败" })!;
    gate.offer(failed);
    gate.offer(happeningOfCentre({ id: "ntf-4", title: "VM 预配失败", body: "镜像拉取失败", isRead: false }, {})!);
    advance(NOTIFY_WINDOW_MS);
    expect(bodies(delivered)).toEqual(["节点 edge-1 心跳超时,已离线", "镜像拉取失败"]);
  });

  test("one per kind per window: the first at once, then the newest with a count of the others", () => {
    const { gate, delivered, advance } = gateAt();
    for (const node of ["a", "b", "c", "d"]) gate.offer(offline(node));
    gate.offer(happeningOfEvent("budget.alert", { message: "预算 95%" })!);
    expect(bodies(delivered)).toEqual(["节点 a 心跳超时,已离线", "预算 95%"]);

    advance(NOTIFY_WINDOW_MS - 1);
    expect(delivered).toHaveLength(2);
    advance(1);
    expect(bodies(delivered).at(-1)).toBe("节点 d 心跳超时,已离线 · 另有 2 条");

    // The summary opened a new window: one more within it waits for its end, without a count.
    gate.offer(offline("e"));
    expect(delivered).toHaveLength(3);
    advance(NOTIFY_WINDOW_MS);
    expect(bodies(delivered).at(-1)).toBe("节点 e 心跳超时,已离线");
    advance(NOTIFY_WINDOW_MS);
    expect(delivered).toHaveLength(4);
  });

  test("what was there before the console looked, and what a reloaded page told already, stay quiet", () => {
    const saved: Array<[string, number]>[] = [];
    const store: SeenStore = { load: () => saved.at(-1) ?? [], save: (entries) => saved.push(entries) };
    const first = gateAt(store);
    first.gate.remember(happeningOfCentre({ id: "ntf-1", title: "会话异常", body: "异地登录", isRead: false }, {})!);
    first.gate.offer(offline("edge-1"));

    const reloaded = gateAt(store);
    reloaded.gate.offer(offline("edge-1"));
    reloaded.gate.offer(happeningOfCentre({ id: "ntf-1", title: "会话异常", body: "异地登录", isRead: false }, {})!);
    expect(reloaded.delivered).toEqual([]);
  });

  test("a text is kept as long as it counts as told, an id for good", () => {
    const saved: Array<[string, number]>[] = [];
    const { gate, delivered, advance } = gateAt({ load: () => [], save: (entries) => saved.push(entries) });
    gate.remember(happeningOfCentre({ id: "ntf-1", title: "会话异常", body: "异地登录", isRead: false }, {})!);
    for (let minute = 0; minute < 30; minute += 1) {
      gate.offer(offline(`edge-${minute}`));
      advance(60_000);
    }
    // A text of the last ten minutes is kept; an older one is forgotten and may be told again.
    expect(saved.at(-1)!.map(([key]) => key)).toEqual(["centre|ntf-1", ...Array.from({ length: 10 }, (_, i) => offline(`edge-${20 + i}`).keys[0])]);
    gate.offer(offline("edge-29"));
    gate.offer(offline("edge-0"));
    expect(bodies(delivered).at(-1)).toBe("节点 edge-0 心跳超时,已离线");
  });

  test("stopping drops what is held back", () => {
    const { gate, delivered, advance } = gateAt();
    gate.offer(offline("a"));
    gate.offer(offline("b"));
    gate.stop();
    advance(NOTIFY_WINDOW_MS);
    expect(delivered).toHaveLength(1);
  });
});
