// Fault injection, at start by flags and at run time through /__sim/faults.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startSim, call, signIn, openEventStream } from './harness.mjs';

const setFaults = (sim, body) => call(sim, '/__sim/faults', { method: 'PUT', raw: true, body });

test('run-time faults: latency, errors, malformed bodies, refused refresh', async () => {
  const sim = await startSim();
  try {
    const tokens = await signIn(sim);
    const count = () => call(sim, '/notifications/unread-count', { tokens });

    const latency = await setFaults(sim, { latencyMs: 300 });
    assert.equal(latency.body.latencyMs, 300);
    let started = Date.now();
    assert.equal((await count()).status, 200);
    assert.ok(Date.now() - started >= 280, 'answer delayed');

    await setFaults(sim, { latencyMs: 0, errorRate: 1, errorStatus: 502, pathPrefix: '/notifications' });
    const failed = await count();
    assert.equal(failed.status, 502);
    assert.equal(typeof failed.body.message, 'string');
    assert.equal((await call(sim, '/auth/sso/enforce-status?company=demo')).status, 200, 'outside the prefix');

    await setFaults(sim, { errorRate: 0, malformedRate: 1 });
    const broken = await count();
    assert.equal(broken.status, 200);
    assert.equal(broken.body, undefined, 'body does not parse');
    assert.ok(broken.text.length > 0);

    await call(sim, '/__sim/faults', { method: 'DELETE', raw: true });
    assert.deepEqual((await count()).body, { count: (await count()).body.count });

    await setFaults(sim, { refreshUnauthorized: true });
    const refresh = () => call(sim, '/auth/refresh', { method: 'POST', body: { organizationId: tokens.org_id, refreshToken: tokens.refresh_token } });
    assert.equal((await refresh()).status, 401);
    await setFaults(sim, { refreshUnauthorized: false });
    assert.equal((await refresh()).status, 200, 'the refused refresh did not use the token up');

    for (const bad of [{ errorRate: 2 }, { latencyMs: -1 }, { nonsense: true }, { errorStatus: 200 }]) {
      assert.equal((await setFaults(sim, bad)).status, 400, JSON.stringify(bad));
    }
  } finally {
    await sim.stop();
  }
});

test('start-up faults: event streams dropped after a while, errors everywhere', async () => {
  const sim = await startSim({ args: ['--fault-stream-drop-ms', '300', '--fault-error-rate', '1', '--fault-error-status', '500', '--fault-path', '/platform'] });
  try {
    const settings = (await call(sim, '/__sim/faults', { raw: true })).body;
    assert.deepEqual([settings.streamDropAfterMs, settings.errorRate, settings.errorStatus, settings.pathPrefix], [300, 1, 500, '/platform']);
    const tokens = await signIn(sim);
    assert.equal((await call(sim, '/platform/browser-binaries', { tokens })).status, 500);
    const stream = await openEventStream(sim, tokens.access_token);
    await stream.next();
    const started = Date.now();
    while (!stream.ended && Date.now() - started < 3000) await new Promise((r) => setTimeout(r, 50));
    assert.ok(stream.ended, 'stream closed by the server');
  } finally {
    await sim.stop();
  }
});
