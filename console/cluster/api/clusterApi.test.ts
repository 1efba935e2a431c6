import { afterEach, describe, expect, it, vi } from "vitest";
import { clusterApi } from "./clusterApi";

function captureFetch() {
  const fetchMock = vi.fn((_url: string, _init?: RequestInit) =>
    Promise.resolve(new Response(JSON.stringify({ tasks: [] }), { status: 200 })),
  );
  vi.stubGlobal("fetch", fetchMock);
  const call = (i = 0) => ({ url: fetchMock.mock.calls[i]![0], method: fetchMock.mock.calls[i]![1]?.method ?? "GET" });
  return { call };
}

describe("clusterApi", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("builds task list queries from the parameters that have a value", async () => {
    const { call } = captureFetch();
    await clusterApi.listTasks({ status: "running,dispatched", limit: 200 });
    await clusterApi.listTasks({ limit: 500 });
    expect(call(0).url).toMatch(/\/buyer\/cluster\/tasks\?status=running%2Cdispatched&limit=200$/);
    expect(call(1).url).toMatch(/\/buyer\/cluster\/tasks\?limit=500$/);
  });

  it.each([
    ["retryTask", "/buyer/cluster/tasks/a%2Fb%20c/retry", "POST"],
    ["cancelTask", "/buyer/cluster/tasks/a%2Fb%20c/cancel", "POST"],
    ["getTaskDecisions", "/buyer/cluster/tasks/a%2Fb%20c/decision", "GET"],
    ["listTaskArtifacts", "/buyer/cluster/tasks/a%2Fb%20c/artifacts", "GET"],
  ] as const)("%s encodes the id into its path", async (operation, path, method) => {
    const { call } = captureFetch();
    await clusterApi[operation]("a/b c");
    expect(call().url.endsWith(path)).toBe(true);
    expect(call().method).toBe(method);
  });

  it("asks for a node's latest log lines with the node id encoded", async () => {
    const { call } = captureFetch();
    await clusterApi.getNodeLogs("edge/07 x", { limit: 200 });
    expect(call().url.endsWith("/buyer/cluster/nodes/edge%2F07%20x/logs?limit=200")).toBe(true);
  });
});
