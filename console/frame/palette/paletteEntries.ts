// What the palette can find: pages of the navigation and the cluster records the console
// already holds. Each entry carries its search text in lower case, built once per answer.

export type EntityKind = "node" | "vm" | "task" | "binary";
export type ResultGroup = "page" | EntityKind | "action";

export const GROUP_LABELS: Record<ResultGroup, string> = {
  page: "页面",
  node: "节点",
  vm: "VM",
  task: "任务",
  binary: "浏览器二进制",
  action: "操作",
};

export interface PageEntry {
  kind: "page";
  key: string;
  title: string;
  detail: string;
  path: string;
}

export interface EntityEntry {
  kind: EntityKind;
  key: string;
  id: string;
  title: string;
  detail: string;
  /** The node's status, which decides whether Drain or 上线 is offered. */
  status?: string;
}

export type PaletteEntry = PageEntry | EntityEntry;

export interface IndexedEntry {
  entry: PaletteEntry;
  /** Lower-case text the query is matched against. */
  text: string;
}

const joined = (...parts: (string | undefined)[]) => parts.filter(Boolean).join(" · ");

export function indexEntry(entry: PaletteEntry, ...extra: (string | undefined)[]): IndexedEntry {
  return { entry, text: [entry.title, entry.kind === "page" ? entry.path : entry.id, ...extra].filter(Boolean).join(" ").toLowerCase() };
}

interface NodeLike {
  id: string;
  nodeName?: string;
  region?: string;
  status?: string;
}
interface VmLike {
  id: string;
  name?: string;
  publicIpAddress?: string;
  region?: string;
  status?: string;
}
interface TaskLike {
  id: string;
  type?: string;
  status?: string;
  nodeName?: string;
  targetUrl?: string;
}

export function nodeEntry(node: NodeLike): IndexedEntry {
  const entry: EntityEntry = {
    kind: "node",
    key: `node:${node.id}`,
    id: node.id,
    title: node.nodeName || node.id,
    detail: joined(node.id, node.region, node.status),
    ...(node.status ? { status: node.status } : {}),
  };
  return indexEntry(entry, node.region);
}

export function vmEntry(vm: VmLike): IndexedEntry {
  const entry: EntityEntry = {
    kind: "vm",
    key: `vm:${vm.id}`,
    id: vm.id,
    title: vm.name || vm.id,
    detail: joined(vm.id, vm.publicIpAddress, vm.region, vm.status),
  };
  return indexEntry(entry, vm.publicIpAddress);
}

function hostOf(address: string | undefined): string | undefined {
  if (!address) return undefined;
  try {
    return new URL(address).host;
  } catch {
    return undefined;
  }
}

export function taskEntry(task: TaskLike): IndexedEntry {
  const host = hostOf(task.targetUrl);
  const entry: EntityEntry = {
    kind: "task",
    key: `task:${task.id}`,
    id: task.id,
    title: task.id,
    detail: joined(task.type, task.status, host, task.nodeName),
  };
  return indexEntry(entry, host, task.nodeName, task.type);
}

interface BinaryLike {
  kind: string;
  platform: string;
  version?: string;
}

/**
 * A browser binary of the release manifest, titled by its readable names; the manifest
 * addresses it as kind/platform, which serves as its id.
 */
export function binaryEntry(binary: BinaryLike, names: { kind: string; platform: string } = binary): IndexedEntry {
  const id = `${binary.kind}/${binary.platform}`;
  const entry: EntityEntry = { kind: "binary", key: `binary:${id}`, id, title: `${names.kind} · ${names.platform}`, detail: joined(id, binary.version) };
  return indexEntry(entry, binary.version);
}
