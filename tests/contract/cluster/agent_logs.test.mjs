// Node agent logs as the logs console reads them: a realistic pace on every node, the stored
// copy while an agent cannot be reached, bursts when a node is in trouble, and the controls
// that make a node log fast or lose its connection.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { call } from '../harness.mjs';
import { useCluster } from './cluster_fixture.mjs';

// Ten times faster simulated time, so an outage of one to three minutes passes in seconds.
const ctx = useCluster({ args: ['--speed', '10'] });

const COMPONENTS = new Set(['ws_client', 'engine', 'cookie_injector', 'proxy_client', 'collectors']);
const control = (body) => call(ctx.sim, '/__sim/cluster', { method: 'POST', raw: true, body });
async function refused(body, pattern) {
  const res = await control(body);
  assert.equal(res.status, 400, res.text);
  assert.match(res.body.message, pattern);
}
const logsOf = async (nodeId, limit = 200) => (await ctx.get(`/buyer/cluster/nodes/${nodeId}/logs?limit=${limit}`)).body;
const onlineNodes = async () => (await ctx.get('/buyer/cluster/nodes?status=online')).body.nodes;

async function waitFor(what, check, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

describe('agent log pace', () => {
  it('every online node writes lines of the five components, with its loggers\' level words', async () => {
    const nodes = await onlineNodes();
    const levels = new Set();
    const components = new Set();
    for (const node of nodes) {
      const { entries, source } = await logsOf(node.id);
      assert.equal(source, 'agent');
      assert.ok(entries.length >= 50, `${node.id} has only ${entries.length} lines`);
      for (const line of entries) {
        assert.ok(COMPONENTS.has(line.component), `unknown component ${line.component}`);
        levels.add(line.level);
        components.add(line.component);
      }
    }
    assert.equal(components.size, 5);
    // The proxy client says "warning", the collectors write capitals: the console's level
    // filter must compare lower case and keep "warn" apart from "warning".
    for (const level of levels) assert.ok(['info', 'warn', 'warning', 'error', 'debug', 'INFO', 'WARN', 'ERROR', 'DEBUG'].includes(level), level);
    assert.ok(levels.has('warning') && levels.has('INFO') && levels.has('debug'), [...levels].join(','));
  });

  it('keeps writing: newer lines keep arriving without any task of ours', async () => {
    const [node] = await onlineNodes();
    const before = (await logsOf(node.id, 1)).entries.at(-1);
    await waitFor('a newer line', async () => {
      const latest = (await logsOf(node.id, 1)).entries.at(-1);
      return latest && (latest.ts !== before.ts || latest.message !== before.message);
    });
  });

  it('logs as fast as the control asks for one node, and back to its own pace', async () => {
    const [node] = await onlineNodes();
    const set = await control({ nodeLogRate: { node: node.id, linesPerSecond: 100 } });
    assert.equal(set.status, 200, set.text);
    // 200 lines at 100 per simulated second (ten per real one at speed 10 is 1,000): the
    // newest 200 cover only a few simulated seconds.
    const page = await waitFor('a fast page', async () => {
      const { entries } = await logsOf(node.id);
      const span = Date.parse(entries.at(-1).ts) - Date.parse(entries[0].ts);
      return entries.length === 200 && span < 10000 ? entries : undefined;
    });
    assert.equal(page.length, 200);
    assert.equal((await control({ nodeLogRate: { node: node.id, linesPerSecond: null } })).status, 200);

    for (const bad of [{ node: node.id, linesPerSecond: -1 }, { node: node.id }, { linesPerSecond: 5 }, { node: node.id, linesPerSecond: 5000 }]) {
      await refused({ nodeLogRate: bad }, /nodeLogRate/);
    }
    await refused({ nodeLogRate: { node: 'node-none', linesPerSecond: 5 } }, /no such node/);
  });
});

describe('an agent that loses its connection', () => {
  it('is read from the stored copy until it is back, then shows the burst it wrote meanwhile', async () => {
    const [node] = await onlineNodes();
    const lost = await control({ loseHeartbeat: node.id });
    assert.equal(lost.status, 200, lost.text);
    assert.equal((await ctx.get(`/buyer/cluster/nodes/${node.id}`)).body.status, 'error');

    // While unreachable the answer is the stored copy: lines written since are not in it.
    const stored = await logsOf(node.id, 500);
    assert.equal(stored.source, 'stored');
    assert.ok(stored.entries.length > 0);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const storedLater = await logsOf(node.id, 500);
    assert.equal(storedLater.source, 'stored');
    assert.ok(!storedLater.entries.some((line) => line.message.startsWith('reconnect attempt')));
    assert.deepEqual(storedLater.entries.at(-1), stored.entries.at(-1));

    const back = await waitFor(
      'the node back online',
      async () => (await ctx.get(`/buyer/cluster/nodes/${node.id}`)).body.status === 'online',
      60000,
    );
    assert.ok(back);
    const { entries, source } = await logsOf(node.id, 500);
    assert.equal(source, 'agent');
    const texts = entries.map((line) => line.message);
    assert.ok(texts.some((t) => t.startsWith('heartbeat lost')), 'no loss line');
    const attempts = entries.filter((line) => line.message.startsWith('reconnect attempt'));
    assert.ok(attempts.length >= 3, `only ${attempts.length} reconnect attempts`);
    assert.ok(attempts.some((line) => line.level === 'error'));
    assert.ok(texts.some((t) => t.startsWith('reconnected to control plane')));
    for (let i = 1; i < entries.length; i++) assert.ok(Date.parse(entries[i - 1].ts) <= Date.parse(entries[i].ts));

    await refused({ loseHeartbeat: 'node-none' }, /no such node/);
    const [offline] = (await ctx.get('/buyer/cluster/nodes?status=offline')).body.nodes;
    await refused({ loseHeartbeat: offline.id }, /只有在线节点/);
  });
});
