import type { EntityEntry } from "./paletteEntries";

// What can be done with a record chosen in the palette. One row per action; an action is
// offered when the account holds one of its scopes and the record is in a state that allows it.

export type PaletteActionId = "open" | "logs" | "drain" | "online" | "copy-id";

export interface PaletteAction {
  id: PaletteActionId;
  label: string;
  /** The address the action opens, for the ones that navigate. */
  path?: string;
}

type ScopeTest = (...scopes: string[]) => boolean;

const READ = "buyer:cluster:read";
const MANAGE = "buyer:cluster:manage";
const PLATFORM = "shared:vm-ops:manage";

/** Where each kind's detail drawer opens: its page with the record's id in the query. */
export function detailPath(entity: Pick<EntityEntry, "kind" | "id">): string {
  const id = encodeURIComponent(entity.id);
  if (entity.kind === "node") return `/nodes?node=${id}`;
  if (entity.kind === "vm") return `/nodes/fleet?vm=${id}`;
  if (entity.kind === "binary") return "/platform/browser-binaries";
  return `/tasks/live?task=${id}`;
}

interface ActionRule {
  id: PaletteActionId;
  label: string;
  scopes?: (entity: EntityEntry) => string[];
  applies: (entity: EntityEntry) => boolean;
  path?: (entity: EntityEntry) => string;
}

const RULES: ActionRule[] = [
  // The detail of a record opens on the page the navigation shows under the same scopes.
  { id: "open", label: "打开详情", scopes: (e) => [e.kind === "binary" ? PLATFORM : READ], applies: () => true, path: detailPath },
  {
    id: "logs",
    label: "查看日志",
    scopes: () => [READ],
    applies: (e) => e.kind === "node",
    path: (e) => `/cluster/logs?node=${encodeURIComponent(e.id)}`,
  },
  { id: "drain", label: "Drain", scopes: () => [MANAGE], applies: (e) => e.kind === "node" && e.status === "online" },
  { id: "online", label: "上线", scopes: () => [MANAGE], applies: (e) => e.kind === "node" && e.status === "offline" },
  { id: "copy-id", label: "复制 ID", applies: () => true },
];

export function actionsFor(entity: EntityEntry, hasAnyScope: ScopeTest): PaletteAction[] {
  return RULES.filter((rule) => rule.applies(entity) && (!rule.scopes || hasAnyScope(...rule.scopes(entity)))).map((rule) => ({
    id: rule.id,
    label: rule.label,
    ...(rule.path ? { path: rule.path(entity) } : {}),
  }));
}
