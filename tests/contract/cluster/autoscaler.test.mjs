// What the autoscaling configuration does to the running cluster, and the numbers it refuses.
// Simulated time runs 30 times faster here, so a simulated minute passes in two seconds.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { assertRefused, useCluster } from './cluster_fixture.mjs';

const ctx = useCluster({ args: ['--speed', '30'] });

const config = async () => (await ctx.get('/buyer/cluster/autoscale')).body;
const save = (patch) => ctx.send('PUT', '/buyer/cluster/autoscale', patch);
const nodes = async () => (await ctx.get('/buyer/cluster/nodes')).body.nodes;
const serving = (list) => list.filter((n) => n.status !== 'offline' && n.status !== 'draining');

async function waitFor(check, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

describe('autoscaling configuration checks', () => {
  it('refuses numbers it cannot hold with 400 and a message, keeping what was stored', async () => {
    const before = await config();
    for (const patch of [
      { maxNodes: 1e12 },
      { maxNodes: 10001 },
      { minNodes: -1 },
      { scaleUpQueueDepth: 1.5 },
      { targetDrainMinutes: 0 },
      { scaleDownIdleMinutes: 1e300 },
      { dailyBudgetUsd: -5 },
      { warnAtPct: 250 },
      { dailyBudgetUsd: '20' },
      { alertWebhookEnabled: true, alertWebhookUrl: 'ftp://hooks.example.com' },
      { alertEmailEnabled: true, alertEmailTo: 'ops@localhost' },
      { preferredRegions: ['eu-west-1', 'eu-west-1'] },
    ]) {
      assertRefused(await save(patch), 400);
    }
    assert.deepEqual(await config(), before);
    const edge = await save({ maxNodes: 10000, alertWebhookUrl: 'HTTPS://HOOKS.EXAMPLE.COM/a' });
    assert.equal(edge.status, 200, edge.text);
    assert.equal(edge.body.maxNodes, 10000);
    assert.equal((await save({ maxNodes: before.maxNodes, alertWebhookUrl: null })).status, 200);
  });
});

describe('the autoscaler follows the configuration', () => {
  it('adds nodes in the preferred regions within two simulated minutes of a raised minimum', async () => {
    const start = serving(await nodes()).length;
    const res = await save({ enabled: true, minNodes: start + 2, maxNodes: start + 10, preferredRegions: ['ap-southeast-1'] });
    assert.equal(res.status, 200, res.text);
    const grown = await waitFor(async () => {
      const now = await nodes();
      return serving(now).length >= start + 2 ? now : null;
    }, 'two more nodes');
    assert.ok(grown.filter((n) => n.region === 'ap-southeast-1').length >= 2);
  });

  it('drains nodes above a lowered maximum', async () => {
    const start = serving(await nodes()).length;
    assert.equal((await save({ minNodes: 1, maxNodes: start - 1, scaleDownIdleMinutes: null })).status, 200);
    await waitFor(async () => serving(await nodes()).length <= start - 1, 'a node fewer');
  });

  it('raises the budget notification on the channels switched on once today\'s cost reaches the warning share', async () => {
    const { todayCostUsd } = (await ctx.get('/buyer/cluster/stats/summary')).body;
    assert.ok(todayCostUsd > 0);
    const res = await save({
      dailyBudgetUsd: todayCostUsd * 1.1,
      warnAtPct: 80,
      alertEmailEnabled: true,
      alertEmailTo: 'ops@example.com',
      alertWebhookEnabled: false,
    });
    assert.equal(res.status, 200, res.text);
    const note = await waitFor(async () => {
      const { data } = (await ctx.get('/notifications?type=system&limit=100')).body;
      return data.find((n) => n.title === '预算告警' && n.body.startsWith('今日成本'));
    }, 'a budget notification');
    assert.match(note.body, /已发送至 邮件 1 位收件人/);
  });

  it('stops dispatching while the month is over its budget with pausing on', async () => {
    const active = async () => (await ctx.get('/buyer/cluster/tasks?status=dispatched,running&limit=500')).body.tasks.length;
    assert.equal((await save({ dailyBudgetUsd: 0, monthlyBudgetUsd: 0.01, pauseOnOverage: true })).status, 200);
    await waitFor(async () => (await active()) === 0, 'the running work to finish');
    const queued = (await ctx.get('/buyer/cluster/stats/summary')).body.queueDepth;
    // A few simulated minutes later still nothing runs, and the queue only grew.
    await new Promise((r) => setTimeout(r, 4000));
    assert.equal(await active(), 0);
    assert.ok((await ctx.get('/buyer/cluster/stats/summary')).body.queueDepth >= queued);

    assert.equal((await save({ pauseOnOverage: false })).status, 200);
    await waitFor(async () => (await active()) > 0, 'dispatch to resume');
  });
});
