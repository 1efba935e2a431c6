import { findNavEntry, navigationTable } from "../layout/navigationTable";

// Every signed-in route path with the navigation label used as its page title.

export interface ConsoleRoute {
  path: string;
  titleKey: string;
}

const navRoutes: ConsoleRoute[] = navigationTable.flatMap((group) =>
  group.children.map((entry) => ({ path: entry.path.split("?")[0]!, titleKey: entry.labelKey })),
);

const enterpriseTitle = findNavEntry("/playbooks/enterprise")?.entry.labelKey ?? "企业 DSL";

export const consoleRoutes: ConsoleRoute[] = [
  ...navRoutes,
  { path: "/playbooks/enterprise/new", titleKey: enterpriseTitle },
  { path: "/playbooks/enterprise/:id/edit", titleKey: enterpriseTitle },
];

/** Paths that only redirect, replacing the history entry. */
export const redirects: Record<string, string> = {
  "/tasks": "/tasks/live",
  "/playbooks": "/cluster/playbooks",
  "/logs": "/cluster/logs",
};

/** The pages fetched from the separately loaded platform module. */
export const lazyPlatformPaths = new Set([
  "/platform/vm-ops",
  "/platform/buyer-monitoring",
  "/platform/browser-binaries",
  "/platform/proxy-providers",
  "/platform/proxy-credentials",
  "/settings/notifications",
  "/settings/preferences",
]);
