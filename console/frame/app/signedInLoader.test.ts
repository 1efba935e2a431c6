import { QueryClient } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";
import { clusterKeys } from "../../cluster/api/queryKeys";
import { stubClusterServer } from "../../cluster/testing/renderView";
import { prefetchLandingData } from "./signedInLoader";

const summary = { onlineNodes: 2, totalNodes: 3, queueDepth: 7, todayCostUsd: 1, dailyBudgetUsd: 10, todayCompleted: 5, todayFailed: 0, todayFallback: 0 };

afterEach(() => vi.unstubAllGlobals());

describe("prefetchLandingData", () => {
  it("puts the dashboard's figures in the cache when the console opens where a sign-in lands", async () => {
    for (const path of ["/", "/login"]) {
      const server = stubClusterServer((url) => (url.pathname.endsWith("/summary") ? summary : { tasks: [] }));
      const client = new QueryClient();
      prefetchLandingData(client, path);
      await vi.waitFor(() => expect(client.getQueryData(clusterKeys.summary())).toMatchObject({ queueDepth: 7 }), { timeout: 5000 });
      await vi.waitFor(() => expect(client.getQueryData(clusterKeys.recentFailed())).toBeDefined(), { timeout: 5000 });
      expect(server.requested("/summary")).toHaveLength(1);
    }
  });

  it("asks for nothing on any other page", async () => {
    const server = stubClusterServer((url) => (url.pathname.endsWith("/summary") ? summary : { tasks: [] }));
    const client = new QueryClient();
    for (const path of ["/tasks/live", "/cluster/nodes", "/sso/result"]) prefetchLandingData(client, path);
    // The dashboard's own two requests, started last, are all that arrive.
    prefetchLandingData(client, "/");
    await vi.waitFor(() => expect(client.getQueryData(clusterKeys.recentFailed())).toBeDefined(), { timeout: 5000 });
    await vi.waitFor(() => expect(client.getQueryData(clusterKeys.summary())).toBeDefined(), { timeout: 5000 });
    expect(server.urls.map((url) => url.pathname).sort()).toEqual(["/api/v1/buyer/cluster/stats/summary", "/api/v1/buyer/cluster/tasks"]);
  });
});
