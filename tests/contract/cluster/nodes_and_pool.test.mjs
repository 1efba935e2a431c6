// Nodes and their actions, agent logs, capacity scores, browser pool and utilisation.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { assertRefused, useCluster } from './cluster_fixture.mjs';
import { assertShape, NODE } from './shape.mjs';

const ctx = useCluster();

describe('nodes', () => {
  it('lists node records, filtered by region and status', async () => {
    const all = await ctx.get('/buyer/cluster/nodes');
    assert.equal(all.status, 200);
    assert.ok(all.body.nodes.length >= 8);
    for (const node of all.body.nodes) assertShape(node, NODE, `node ${node.id}`);
    const region = all.body.nodes[0].region;
    const inRegion = (await ctx.get(`/buyer/cluster/nodes?region=${region}`)).body.nodes;
    assert.ok(inRegion.length > 0 && inRegion.every((n) => n.region === region));
    const provisioning = (await ctx.get('/buyer/cluster/nodes?status=provisioning')).body.nodes;
    assert.ok(provisioning.every((n) => n.status === 'provisioning' && typeof n.admissionReason === 'string'));
    assertRefused(await ctx.get('/buyer/cluster/nodes?status=asleep'), 400);
  });

  it('drains, brings online and deletes; each read afterwards shows the change', async () => {
    const [online] = (await ctx.get('/buyer/cluster/nodes?status=online')).body.nodes;
    const drained = await ctx.send('POST', `/buyer/cluster/nodes/${online.id}/drain`, {});
    assert.equal(drained.status, 200, drained.text);
    const state = async () => (await ctx.get('/buyer/cluster/nodes')).body.nodes.find((n) => n.id === online.id);
    assert.ok(['draining', 'offline'].includes((await state()).status));
    assertRefused(await ctx.send('POST', `/buyer/cluster/nodes/${online.id}/drain`, {}), 409);
    const back = await ctx.send('POST', `/buyer/cluster/nodes/${online.id}/online`, {});
    assert.equal(back.status, 200, back.text);
    assert.equal((await state()).status, 'online');

    const removed = await ctx.send('DELETE', `/buyer/cluster/nodes/${online.id}`);
    assert.equal(removed.status, 204);
    assert.equal(await state(), undefined);
    assertRefused(await ctx.send('DELETE', `/buyer/cluster/nodes/${online.id}`), 404);
  });

  it('refuses node actions to a read-only operator', async () => {
    const [online] = (await ctx.get('/buyer/cluster/nodes?status=online', ctx.operator)).body.nodes;
    assertRefused(await ctx.send('POST', `/buyer/cluster/nodes/${online.id}/drain`, {}, ctx.operator), 403);
    assertRefused(await ctx.send('DELETE', `/buyer/cluster/nodes/${online.id}`, undefined, ctx.operator), 403);
  });
});

describe('node logs', () => {
  it('returns at most limit lines, oldest first, and only lines after a point', async () => {
    const [node] = (await ctx.get('/buyer/cluster/nodes?status=online')).body.nodes;
    const res = await ctx.get(`/buyer/cluster/nodes/${node.id}/logs?limit=200`);
    assert.equal(res.status, 200);
    const { entries } = res.body;
    assert.ok(entries.length > 0 && entries.length <= 200);
    for (const line of entries) {
      assertShape(line, { ts: 'time', level: 'string', component: 'string', message: 'string' });
    }
    for (let i = 1; i < entries.length; i++) assert.ok(Date.parse(entries[i - 1].ts) <= Date.parse(entries[i].ts));
    assert.equal((await ctx.get(`/buyer/cluster/nodes/${node.id}/logs?limit=5`)).body.entries.length, 5);
    const cut = entries[entries.length - 2].ts;
    const later = (await ctx.get(`/buyer/cluster/nodes/${node.id}/logs?after=${encodeURIComponent(cut)}`)).body.entries;
    assert.ok(later.every((line) => Date.parse(line.ts) > Date.parse(cut)));
    assertRefused(await ctx.get('/buyer/cluster/nodes/node-none/logs'), 404);
  });
});

describe('capacity scores', () => {
  it('scores every online node with its window measures', async () => {
    const res = await ctx.get('/buyer/cluster/nodes/scores');
    assert.equal(res.status, 200);
    const online = (await ctx.get('/buyer/cluster/nodes?status=online')).body.nodes;
    assert.deepEqual(res.body.scores.map((s) => s.nodeId).sort(), online.map((n) => n.id).sort());
    for (const score of res.body.scores) {
      assertShape(score, {
        nodeId: 'string',
        node_name: 'string',
        active_tasks: 'integer',
        effective_max: 'integer?',
        // Rates arrive as numeric text ("0.9412"), as the store's numeric columns send them.
        successRate: 'string?',
        riskSignalRate: 'string?',
        avgLatencyMs: 'integer?',
        p95LatencyMs: 'integer?',
        sampleN: 'integer?',
      });
      if (score.sampleN > 0) {
        for (const rate of [score.successRate, score.riskSignalRate]) {
          assert.match(rate, /^[01]\.\d{4}$/);
          assert.ok(Number(rate) >= 0 && Number(rate) <= 1);
        }
      }
    }
  });
});

describe('browser pool', () => {
  it('reports totals and every node\'s pool', async () => {
    const res = await ctx.get('/buyer/cluster/browser-pool');
    assert.equal(res.status, 200);
    const totalsShape = Object.fromEntries(
      ['active', 'current', 'effective', 'declared', 'safe', 'ready', 'busy', 'starting', 'crashed', 'reaping'].map(
        (k) => [k, 'integer'],
      ),
    );
    assertShape(res.body.totals, totalsShape, 'totals');
    for (const pool of res.body.byNode) {
      assertShape(pool, {
        nodeId: 'string',
        nodeName: 'string',
        region: 'string',
        instanceType: 'string?',
        status: 'string',
        live: 'boolean',
        activeTasks: 'integer',
        currentInstances: 'integer',
        effectiveMax: 'integer',
        declaredMax: 'integer',
        minInstances: 'integer?',
        systemLoad: 'number?',
        memPressure: 'number?',
        breakdown: 'object',
        instances: 'array?',
      });
      for (const instance of pool.instances ?? []) {
        assertShape(instance, {
          port: 'integer',
          pid: 'integer?',
          status: 'string',
          progress: 'object?',
          tasksCompleted: 'integer',
          tasksFailed: 'integer',
          restarts: 'integer',
        });
        if (instance.progress) {
          assertShape(instance.progress, {
            phase: 'string',
            taskType: 'string',
            startedAt: 'integer',
            updatedAt: 'integer',
            url: 'string',
            netRequests: 'integer',
          });
        }
      }
    }
  });

  it('answers the utilisation history and refuses an out-of-range window', async () => {
    const res = await ctx.get('/buyer/cluster/browser-pool/utilization?hours=24');
    assert.equal(res.status, 200);
    assert.ok(Array.isArray(res.body.cluster) && Array.isArray(res.body.perNode));
    for (const s of res.body.cluster) assertShape(s, { active: 'integer', effective: 'integer', declared: 'integer' });
    for (const n of res.body.perNode) assertShape(n, { nodeId: 'string', samples: 'array' });
    assertRefused(await ctx.get('/buyer/cluster/browser-pool/utilization?hours=0'), 400);
  });

  it('destroys an instance, which the node replaces', async () => {
    const pools = (await ctx.get('/buyer/cluster/browser-pool')).body.byNode;
    const pool = pools.find((p) => p.live && p.instances?.length);
    const { port } = pool.instances[0];
    const res = await ctx.send('POST', `/buyer/cluster/browser-pool/${pool.nodeId}/${port}/destroy`);
    assert.equal(res.status, 200, res.text);
    assertRefused(await ctx.send('POST', `/buyer/cluster/browser-pool/${pool.nodeId}/1/destroy`), 404);
    assertRefused(
      await ctx.send('POST', `/buyer/cluster/browser-pool/${pool.nodeId}/${port}/destroy`, undefined, ctx.operator),
      403,
    );
  });
});
