// What one refresh of the nodes view costs at 1,000 and 5,000 nodes, with synthetic answers in
// which 20 nodes spread over the list changed: pairing the answer with the cached list, the six counts, and drawing
// the table again (in a box of 600 px, as the page lays it out).
//
//   npx vitest bench --run console/cluster/nodes/nodeRefresh.bench.tsx
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import { bench, describe, vi } from "vitest";
import { shareRecordsById } from "../../frame/ui";
import type { ClusterNode } from "../api/types";
import { countNodes } from "./nodeRules";
import { NodeTable } from "./NodeTable";

const STATUSES = ["online", "online", "online", "offline", "provisioning", "draining"];

// `changed` nodes spread evenly over the list take new figures in each round.
const answer = (count: number, changed: number, round: number): ClusterNode[] =>
  Array.from({ length: count }, (_, i) => ({
    id: `node-${i}`,
    nodeName: `edge-${i}`,
    region: i % 2 ? "us-east-1" : "ap-northeast-1",
    engine: "lightpanda",
    agentVersion: "1.8.3",
    status: STATUSES[i % STATUSES.length]!,
    activeTasks: i % (count / changed) === 0 ? round : 0,
    lastHeartbeatAt: i % (count / changed) === 0 ? `2026-03-01T10:00:${String(round % 60).padStart(2, "0")}Z` : "2026-03-01T10:00:00Z",
    createdAt: "2026-02-01T10:00:00Z",
    capabilities: { memGb: 8, vcpu: 4 },
  }));

const noop = () => undefined;
const nodeId = (node: ClusterNode) => node.id;
const pendingOf = () => "";

// A box of 600 px, as the page lays it out; jsdom lays nothing out, so the sizes are given.
vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue(DOMRect.fromRect({ width: 1200, height: 600 }));

for (const size of [1000, 5000]) {
  describe(`${size} nodes, 20 changed`, () => {
    // Two answers parsed apart from each other, taking turns as the server's next answer.
    const answers = [answer(size, 20, 1), answer(size, 20, 2)];
    let cached = structuredClone(answers[0]!);
    let round = 0;
    const next = () => {
      round += 1;
      cached = shareRecordsById(cached, answers[round % 2]!, nodeId);
      countNodes(cached);
    };
    const client = new QueryClient();
    const draw = (nodes: ClusterNode[]) => (
      <QueryClientProvider client={client}>
        <NodeTable nodes={nodes} onOpen={noop} onAction={noop} pendingOf={pendingOf} />
      </QueryClientProvider>
    );
    let view: ReturnType<typeof render> | undefined;

    bench("pair the answer by id and count", next);

    // The first round draws the table; the figures are of the refreshes after it.
    bench("pair, count and draw the table again", () => {
      next();
      if (view) view.rerender(draw(cached));
      else view = render(draw(cached));
    });
  });
}
