// What a request may ask of the cluster is bounded, and a slow tick of simulated time never
// holds up other routes or shutting down.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { call, signIn, startSim } from '../harness.mjs';
import { assertRefused, useCluster } from './cluster_fixture.mjs';

describe('cluster request limits', () => {
  const ctx = useCluster();
  const order = (extra) =>
    ctx.send('POST', '/buyer/cluster/vm-fleet', { credentialId: 'cred-mock', region: 'mock-region', count: 1, ...extra });

  it('refuses numbers and codes beyond the limits, naming the field and its bound', async () => {
    const cases = [
      [{ minInstances: 2000 }, ['minInstances', '64']],
      [{ capacity: 65 }, ['capacity', '64']],
      [{ targetIdle: 1e12 }, ['targetIdle', '64']],
      [{ idleReapMs: -1 }, ['idleReapMs', '86400000']],
      [{ count: 21 }, ['count', '20']],
      [{ count: 1.5 }, ['count', '20']],
      [{ count: '3' }, ['count', '20']],
      [{ region: 'a'.repeat(33) }, ['region', '32']],
      [{ region: 'Mock Region' }, ['region', '32']],
      [{ instanceSpec: 'x'.repeat(65) }, ['instanceSpec', '64']],
      [{ instanceSpec: 't3.large && reboot' }, ['instanceSpec', '64']],
      [{ capacity: 4, minInstances: 5 }, ['minInstances', 'capacity']],
    ];
    for (const [extra, named] of cases) {
      const res = await order(extra);
      assertRefused(res, 400);
      for (const word of named) assert.ok(res.body.message.includes(word), `${JSON.stringify(extra)}: ${res.body.message}`);
    }
    const save = await ctx.send('PUT', '/buyer/cluster/autoscale', { maxNodes: 10001 });
    assertRefused(save, 400);
    assert.match(save.body.message, /maxNodes.*10000/);
  });

  it('takes the largest pool sizes the limits allow', async () => {
    const res = await order({ capacity: 64, minInstances: 64, targetIdle: 64, idleReapMs: 86400000, region: 'a'.repeat(32) });
    assert.equal(res.status, 201, res.text);
  });
});

describe('--nodes', () => {
  it('starts the scenario with that many nodes and refuses what an organisation cannot hold', async () => {
    const sim = await startSim({ args: ['--scenario', 'demo', '--nodes', '30', '--no-access-log'] });
    try {
      const res = await call(sim, '/buyer/cluster/nodes', { tokens: await signIn(sim) });
      assert.equal(res.status, 200, res.text);
      assert.equal(res.body.nodes.length, 30);
    } finally {
      await sim.stop();
    }
    await assert.rejects(startSim({ args: ['--nodes', '10001'] }), /--nodes/);
    await assert.rejects(startSim({ args: ['--scenario', 'empty', '--nodes', '3'] }), /--nodes/);
  });
});

describe('a slow tick', () => {
  it('leaves the public routes answering and stops promptly on SIGTERM', async () => {
    const sim = await startSim({ args: ['--scenario', 'demo', '--no-access-log'] });
    try {
      const admin = await signIn(sim);
      // Lagging at a thousandfold speed, every tick covers many slices of simulated time,
      // each holding its organisation's lock for 400 ms more.
      const set = await call(sim, '/__sim/cluster', { method: 'POST', raw: true, body: { speed: 1000, slowTickMs: 400 } });
      assert.equal(set.status, 200, set.text);
      await new Promise((resolve) => setTimeout(resolve, 1500));

      const timed = async (promise) => {
        const started = performance.now();
        const res = await promise;
        return { res, ms: performance.now() - started };
      };
      const pub = await timed(call(sim, '/auth/sso/enforce-status?companyName=demo'));
      assert.ok(pub.res.status < 500, pub.res.text);
      assert.ok(pub.ms < 500, `public route took ${pub.ms} ms`);
      const again = await timed(signIn(sim));
      assert.ok(again.ms < 1000, `sign-in took ${again.ms} ms`);
      // A cluster route waits a bounded time: it answers, or says the cluster is busy.
      const nodes = await timed(call(sim, '/buyer/cluster/nodes', { tokens: admin }));
      assert.ok([200, 503].includes(nodes.res.status), nodes.res.text);
      assert.ok(nodes.ms < 2500, `cluster route took ${nodes.ms} ms`);
      if (nodes.res.status === 503) assert.equal(typeof nodes.res.body.message, 'string');

      const stopping = performance.now();
      const exit = await sim.stop();
      const took = performance.now() - stopping;
      assert.equal(exit.code, 0, JSON.stringify(exit));
      assert.ok(took < 2500, `SIGTERM took ${took} ms to stop the simulator`);
    } finally {
      sim.process.kill('SIGKILL');
    }
  });
});
