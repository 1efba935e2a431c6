import { describe, expect, test } from "vitest";
import { activeGroupId, breadcrumbs, entryMatches, visibleNavigation } from "./navigationRules";
import { navigationTable, type NavEntry } from "./navigationTable";

const zh: Record<string, string> = {
  "groups.overview": "概览",
  "groups.nodes": "节点",
  "groups.tasks": "任务",
  "groups.scaling": "弹性",
  "groups.platform": "平台",
  "groups.admin": "设置",
  "items.dashboard": "仪表盘",
  "items.nodesList": "节点列表",
  "items.vmFleet": "VM 机队",
};
const t = (key: string) => zh[key] ?? key;
const scopeTest = (granted: string[]) => (...asked: string[]) => asked.some((s) => granted.includes(s));
const at = (url: string) => {
  const [pathname, search = ""] = url.split("?");
  return { pathname: pathname!, search: search ? `?${search}` : "" };
};

const ALL = ["buyer:cluster:read", "buyer:cluster:manage", "buyer:trigger:read", "shared:vm-ops:manage"];
const admin = visibleNavigation(navigationTable, scopeTest(ALL));

describe("visible navigation", () => {
  test("a read-only account sees overview, nodes, tasks and settings, without trigger entries", () => {
    const groups = visibleNavigation(navigationTable, scopeTest(["buyer:cluster:read"]));
    expect(groups.map((g) => g.id)).toEqual(["overview", "cluster", "tasks", "admin"]);
    const tasks = groups.find((g) => g.id === "tasks")!.children.map((e) => e.path);
    expect(tasks).toEqual(["/tasks/compose", "/tasks/chains", "/tasks/live", "/tasks/failures", "/playbooks/enterprise", "/playbooks/enterprise/heals"]);
  });

  test("every group for an account with all scopes; none without scopes", () => {
    expect(admin.map((g) => g.id)).toEqual(["overview", "cluster", "tasks", "scaling", "platform", "admin"]);
    expect(visibleNavigation(navigationTable, scopeTest([]))).toEqual([]);
  });

  test("a group whose items are all hidden is dropped", () => {
    const entry: NavEntry = { path: "/x", labelKey: "x", icon: navigationTable[0]!.icon, requiredScopes: ["b"] };
    const groups = visibleNavigation([{ id: "g", labelKey: "g", icon: entry.icon, children: [entry] }], scopeTest(["a"]));
    expect(groups).toEqual([]);
  });
});

describe("matching the location", () => {
  const plain: NavEntry = { path: "/tasks/live", labelKey: "", icon: navigationTable[0]!.icon };
  const withQuery: NavEntry = { ...plain, path: "/tasks/live?tab=failed" };
  test.each([
    [plain, "/tasks/live", true],
    [plain, "/tasks/live?tab=all", true],
    [plain, "/tasks/live?tab=failed", false],
    [plain, "/tasks/live?page=2", true],
    [plain, "/tasks/live/x", false],
    [withQuery, "/tasks/live?tab=failed&page=2", true],
    [withQuery, "/tasks/live", false],
  ])("%o at %s: %s", (entry, url, expected) => {
    expect(entryMatches(entry, at(url))).toBe(expected);
  });
});

describe("active group and breadcrumbs", () => {
  test.each([
    ["/", "overview", ["仪表盘"]],
    ["/nodes", "cluster", ["节点", "节点列表"]],
    ["/nodes/fleet", "cluster", ["节点", "VM 机队"]],
    ["/playbooks/enterprise/heals", "tasks", ["任务", "DSL 自愈"]],
    ["/playbooks/enterprise/new", "tasks", ["任务", "企业 DSL · new"]],
    ["/playbooks/enterprise/42/edit", "tasks", ["任务", "企业 DSL · 42"]],
    ["/tasks/live?tab=failed", "tasks", ["概览"]],
    ["/somewhere", null, ["概览"]],
  ])("%s", (url, group, labels) => {
    expect(activeGroupId(admin, at(url))).toBe(group);
    expect(breadcrumbs(admin, at(url), t).map((c) => c.label)).toEqual(labels);
  });

  test("crumbs link to the group's first item and to the item", () => {
    expect(breadcrumbs(admin, at("/nodes/fleet"), t)).toEqual([
      { label: "节点", to: "/nodes" },
      { label: "VM 机队", to: "/nodes/fleet" },
    ]);
  });

  test("without any visible group the trail is 首页", () => {
    expect(breadcrumbs([], at("/x"), t)).toEqual([{ label: "首页" }]);
  });
});
