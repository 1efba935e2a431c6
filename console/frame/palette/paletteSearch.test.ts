import { QueryClient } from "@tanstack/react-query";
import { describe, expect, test } from "vitest";
import { navigationTable } from "../layout/navigationTable";
import { visibleNavigation } from "../layout/navigationRules";
import { cachedEntities } from "./cacheIndex";
import { matchScore, queryWords } from "./fuzzyMatch";
import { actionsFor } from "./paletteActions";
import { binaryEntry, nodeEntry, taskEntry, vmEntry, type EntityEntry } from "./paletteEntries";
import { pageEntries } from "./pageEntries";
import { createPaletteSearch, searchPalette } from "./paletteSearch";

const score = (query: string, text: string) => matchScore(queryWords(query), text.toLowerCase());

describe("matching", () => {
  test.each([
    // query, text, matches
    ["tky", "tokyo-edge-07", true],
    ["edge 07", "tokyo-edge-07", true],
    ["07 edge", "tokyo-edge-07", true], // word order does not matter
    ["TOK", "tokyo-edge-07", true], // nor letter case
    ["okt", "tokyo-edge-07", false], // letters keep their order within a word
    ["tokyo x", "tokyo-edge-07", false], // every word must be found
    ["节点", "节点列表 /nodes", true],
    ["日志", "节点日志 /cluster/logs", true],
    ["", "anything", true],
  ])("%j in %j: %s", (query, text, matches) => {
    expect(score(query, text) !== null).toBe(matches);
  });

  test.each([
    // the query, the text that must rank higher, the one that must rank lower
    ["edg", "edge-01", "wedged-01", "a prefix beats a match inside a word"],
    ["ed", "tokyo-edge", "tokyo-wedge", "a word start beats the middle of a word"],
    ["node", "node-a1", "n-o-d-e", "adjacent letters beat scattered ones"],
    ["nd", "n-d", "n-----------d", "small gaps beat large ones"],
    ["fleet", "vm 机队 /nodes/fleet", "f l e e t", "a whole word after a separator beats the letters apart"],
    ["eu5", "edge-euw1-05 node-1 eu-west-1", "edge-use1-06 node-00000c8589 us-east-1", "a dense run in the name beats letters strewn over the name and id"],
  ])("%j ranks %j above %j (%s)", (query, higher, lower) => {
    expect(score(query, higher)!).toBeGreaterThan(score(query, lower)!);
  });

  test("the best run is found even when an earlier letter starts a worse one", () => {
    // Left-most greedy matching would take the first "e" and score the scattered run.
    expect(score("edge", "e-x-d-x-g-x-e edge")).toBe(score("edge", "x edge"));
  });
});

const zh: Record<string, string> = { "groups.nodes": "节点", "items.nodesList": "节点列表", "items.vmFleet": "VM 机队" };
const translate = (key: string) => zh[key] ?? key;
const scopes = (granted: string[]) => (...asked: string[]) => asked.some((s) => granted.includes(s));

describe("search results", () => {
  const pages = pageEntries(visibleNavigation(navigationTable, scopes(["buyer:cluster:read"])), translate);
  const nodes = Array.from({ length: 30 }, (_, i) => nodeEntry({ id: `n-${i}`, nodeName: `tokyo-edge-${i}`, region: "ap-northeast-1", status: "online" }));
  const vms = [vmEntry({ id: "vm-1", name: "builder", publicIpAddress: "203.0.113.9" })];
  const tasks = [taskEntry({ id: "t-77", type: "scrape", status: "running", targetUrl: "https://shop.example.com/p/1", nodeName: "tokyo-edge-3" })];
  const sources = { pages, entities: [...nodes, ...vms, ...tasks], recent: [] };

  test("results come grouped in a fixed order, each group capped, best first", () => {
    const sections = searchPalette("tokyo", sources, 5);
    expect(sections.map((s) => s.group)).toEqual(["node", "task"]);
    expect(sections[0]!.entries).toHaveLength(5);
    // Equal scores: the shorter name first.
    expect(sections[0]!.entries[0]!.title).toBe("tokyo-edge-0");
  });

  test("pages follow the account's scopes and are found by label and by path", () => {
    expect(searchPalette("节点列表", sources)[0]!.entries[0]).toMatchObject({ kind: "page", path: "/nodes" });
    expect(searchPalette("/nodes/fleet", sources)[0]!.entries[0]).toMatchObject({ path: "/nodes/fleet" });
    // "自动伸缩" needs buyer:cluster:manage, which this account lacks.
    expect(searchPalette("自动伸缩", sources)).toEqual([]);
  });

  test("a VM by its public address and a task by its target host", () => {
    expect(searchPalette("203.0.113", sources)).toEqual([{ group: "vm", entries: [vms[0]!.entry] }]);
    expect(searchPalette("shop.example", sources)).toEqual([{ group: "task", entries: [tasks[0]!.entry] }]);
  });

  test("typing on narrows the last matches and gives what a fresh search gives; slices change nothing", () => {
    const search = createPaletteSearch(5);
    const run = (query: string, sources = searchSources, slices = false) => {
      const job = search(query, sources);
      let calls = 0;
      while (!job.done) job.step(() => slices && ++calls % 2 === 0);
      return job.sections;
    };
    // Enough records for the scan to be cut into several slices.
    const filler = Array.from({ length: 400 }, (_, i) => nodeEntry({ id: `f-${i}`, nodeName: `tokyo-filler-${i}` }));
    const searchSources = { ...sources, entities: [...sources.entities, ...filler] };
    for (const query of ["t", "to", "tokyo", "tokyo e", "tokyo edge-2", "tokyo edge-2x"]) {
      expect(run(query, searchSources, true)).toEqual(searchPalette(query, searchSources, 5));
    }
    // A new set of records (a refresh came in) is searched whole, not through the old matches.
    const refreshed = { ...sources, entities: [...sources.entities, nodeEntry({ id: "n-new", nodeName: "tokyo-edge-2x" })] };
    expect(run("tokyo edge-2x", refreshed)[0]!.entries.map((e) => e.title)).toEqual(["tokyo-edge-2x"]);
    // Deleting letters widens the search again.
    expect(run("tokyo edge", refreshed)).toEqual(searchPalette("tokyo edge", refreshed, 5));
  });

  test("an empty field lists the recent items first, then the pages", () => {
    const recent = [tasks[0]!.entry];
    const sections = searchPalette("  ", { ...sources, recent });
    expect(sections.map((s) => s.group)).toEqual(["recent", "page"]);
    expect(sections[0]!.entries).toEqual(recent);
    expect(searchPalette("", sources).map((s) => s.group)).toEqual(["page"]);
  });
});

describe("records from the query cache", () => {
  test("nodes from every node list, VMs and tasks, once each and as the newest answer has them", () => {
    const client = new QueryClient();
    client.setQueryData(["cluster", "nodes", "all"], { nodes: [{ id: "n1", nodeName: "alpha", status: "online" }] });
    client.setQueryData(["cluster", "nodes", "", "offline"], [{ id: "n1", nodeName: "alpha", status: "offline" }]);
    client.setQueryData(["cluster", "vm-fleet"], [{ id: "vm1", name: "beta" }]);
    client.setQueryData(["cluster.tasks.timeline", "all"], { tasks: [{ id: "t1", type: "scrape", status: "running" }] });
    client.setQueryData(["cluster", "autoscale"], { enabled: true });
    client.setQueryData(["platform", "browser-binaries"], [{ kind: "lightpanda", platform: "ubuntu", version: "1.8.4" }]);
    const entries = cachedEntities(client).map((item) => item.entry);
    expect(entries.map((e) => e.key).sort()).toEqual(["binary:lightpanda/ubuntu", "node:n1", "task:t1", "vm:vm1"]);
    expect(entries.find((e) => e.key === "node:n1")).toMatchObject({ status: "offline" });
    // A binary shows by its readable names, as the manifest's page names it.
    expect(entries.find((e) => e.kind === "binary")).toMatchObject({ title: "Lightpanda · Linux", detail: "lightpanda/ubuntu · 1.8.4" });
  });

  test("an unchanged answer is indexed once", () => {
    const client = new QueryClient();
    client.setQueryData(["cluster", "vm-fleet"], [{ id: "vm1", name: "beta" }]);
    const first = cachedEntities(client)[0];
    expect(cachedEntities(client)[0]).toBe(first);
  });
});

describe("actions on a record", () => {
  const node = (status: string) => nodeEntry({ id: "n1", nodeName: "alpha", status }).entry as EntityEntry;
  const ids = (entity: EntityEntry, granted: string[]) => actionsFor(entity, scopes(granted)).map((a) => a.id);
  const ALL = ["buyer:cluster:read", "buyer:cluster:manage"];

  test.each([
    ["online", ALL, ["open", "logs", "drain", "copy-id"]],
    ["offline", ALL, ["open", "logs", "online", "copy-id"]],
    ["draining", ALL, ["open", "logs", "copy-id"]],
    ["online", ["buyer:cluster:read"], ["open", "logs", "copy-id"]],
    ["online", [], ["copy-id"]],
  ])("a node %s with scopes %j offers %j", (status, granted, expected) => {
    expect(ids(node(status), granted)).toEqual(expected);
  });

  test("a browser binary opens the manifest's page, for accounts that may read it", () => {
    const binary = binaryEntry({ kind: "lightpanda", platform: "linux-x64", version: "1.8.4" }).entry as EntityEntry;
    expect(actionsFor(binary, scopes(["shared:vm-ops:manage"]))).toEqual([
      { id: "open", label: "打开详情", path: "/platform/browser-binaries" },
      { id: "copy-id", label: "复制 ID" },
    ]);
    expect(ids(binary, ALL)).toEqual(["copy-id"]);
  });

  test("detail and logs open the pages with the record named in the address", () => {
    const actions = actionsFor(nodeEntry({ id: "n 1", nodeName: "x", status: "online" }).entry as EntityEntry, scopes(ALL));
    expect(actions.find((a) => a.id === "open")?.path).toBe("/nodes?node=n%201");
    expect(actions.find((a) => a.id === "logs")?.path).toBe("/cluster/logs?node=n%201");
    expect(actionsFor(vms("v1"), scopes(ALL))[0]?.path).toBe("/nodes/fleet?vm=v1");
    expect(actionsFor(taskEntry({ id: "t1" }).entry as EntityEntry, scopes(ALL))[0]?.path).toBe("/tasks/live?task=t1");
  });
  const vms = (id: string) => vmEntry({ id }).entry as EntityEntry;
});
