import type { NavEntry, NavGroup } from "./navigationTable";

// What the rail shows for an account, which group is active and the breadcrumb trail.

export type ScopeTest = (...scopes: string[]) => boolean;

const passes = (required: string[] | undefined, hasAnyScope: ScopeTest) =>
  !required || required.length === 0 || hasAnyScope(...required);

export function visibleNavigation(groups: NavGroup[], hasAnyScope: ScopeTest): NavGroup[] {
  return groups
    .filter((group) => passes(group.requiredScopes, hasAnyScope))
    .map((group) => ({ ...group, children: group.children.filter((entry) => passes(entry.requiredScopes, hasAnyScope)) }))
    .filter((group) => group.children.length > 0);
}

export interface LocationLike {
  pathname: string;
  search: string;
}

function pathOf(entry: NavEntry): string {
  return entry.path.split("?")[0] ?? entry.path;
}

export function entryMatches(entry: NavEntry, location: LocationLike): boolean {
  const [path, query] = entry.path.split("?");
  if (location.pathname !== path) return false;
  const params = new URLSearchParams(location.search);
  if (query) {
    const pair = new URLSearchParams(query);
    for (const [key, value] of pair) if (params.get(key) !== value) return false;
    return true;
  }
  const tab = params.get("tab");
  return tab === null || tab === "all";
}

const isPrefixOf = (prefix: string, pathname: string) => pathname.startsWith(`${prefix}/`);

export function activeGroupId(groups: NavGroup[], location: LocationLike): string | null {
  const exact = groups.find((group) => group.children.some((entry) => entryMatches(entry, location)));
  if (exact) return exact.id;
  const byPrefix = groups.find((group) =>
    group.children.some((entry) => {
      const path = pathOf(entry);
      return path !== "/" && (path === location.pathname || isPrefixOf(path, location.pathname));
    }),
  );
  return byPrefix?.id ?? null;
}

export interface Crumb {
  label: string;
  to?: string;
}

export function breadcrumbs(groups: NavGroup[], location: LocationLike, translate: (key: string) => string, home = "首页"): Crumb[] {
  for (const group of groups) {
    const entry = group.children.find((candidate) => entryMatches(candidate, location));
    if (!entry) continue;
    if (group.children.length === 1 && entry.path === "/") return [{ label: translate(entry.labelKey) }];
    return [
      { label: translate(group.labelKey), to: group.children[0]!.path },
      { label: translate(entry.labelKey), to: entry.path },
    ];
  }
  for (const group of groups) {
    for (const entry of group.children) {
      const path = pathOf(entry);
      if (path === "/" || !isPrefixOf(path, location.pathname)) continue;
      const segment = location.pathname.slice(path.length + 1).split("/")[0];
      const label = translate(entry.labelKey);
      return [
        { label: translate(group.labelKey), to: group.children[0]!.path },
        { label: segment ? `${label} · ${segment}` : label, to: entry.path },
      ];
    }
  }
  const first = groups[0];
  return [{ label: first ? translate(first.labelKey) : home }];
}
