// The event stream: token check, SSE shape, heartbeats, organisation filter.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSim, call, signIn, openEventStream } from './harness.mjs';

const publish = (sim, orgId, type, data) =>
  call(sim, '/__sim/events', { method: 'POST', raw: true, body: { orgId, type, data } });

describe('event stream', () => {
  let sim;
  before(async () => {
    sim = await startSim({ args: ['--heartbeat-seconds', '1', '--scenario', 'empty'] });
  });
  after(() => sim.stop());

  test('is refused without a valid token', async () => {
    const missing = await fetch(`${sim.apiBase}/buyer/cluster/events`, { headers: { Origin: 'tarvel-app://localhost' } });
    assert.equal(missing.status, 401);
    assert.equal(missing.headers.get('access-control-allow-origin'), 'tarvel-app://localhost');
    assert.equal(typeof (await missing.json()).message, 'string');
    const bad = await fetch(`${sim.apiBase}/buyer/cluster/events?access_token=not.a.token`);
    assert.equal(bad.status, 401);
  });

  test('opens with a comment, carries CORS, and sends keepalive heartbeats', async () => {
    const tokens = await signIn(sim);
    const stream = await openEventStream(sim, tokens.access_token, { headers: { Origin: 'http://localhost:4200' } });
    try {
      assert.equal(stream.status, 200);
      assert.match(stream.headers.get('content-type'), /^text\/event-stream/);
      assert.equal(stream.headers.get('access-control-allow-origin'), 'http://localhost:4200');
      assert.equal(stream.headers.get('access-control-allow-credentials'), 'true');
      const first = await stream.next(() => true, 2000);
      assert.ok(first.comment !== undefined, 'first frame is a comment');
      const beat = await stream.next((f) => f.data?.keepalive === true, 3000);
      assert.ok(beat.event, 'heartbeat is a named event');
    } finally {
      stream.close();
    }
  });

  test("delivers only the caller's organisation's events, as named events with JSON data", async () => {
    const demo = await signIn(sim);
    const acme = await signIn(sim, { company: 'acme' });
    const demoStream = await openEventStream(sim, demo.access_token);
    const acmeStream = await openEventStream(sim, acme.access_token);
    try {
      await demoStream.next((f) => f.comment !== undefined);
      await acmeStream.next((f) => f.comment !== undefined);
      await publish(sim, 'ent-acme', 'task.failed', { taskId: 't-acme' });
      await publish(sim, 'ent-demo', 'task.failed', { taskId: 't-demo', note: 'line\nbreak' });
      const got = await demoStream.next((f) => f.event === 'task.failed');
      assert.deepEqual(got.data, { taskId: 't-demo', note: 'line\nbreak' });
      const other = await acmeStream.next((f) => f.event === 'task.failed');
      assert.equal(other.data.taskId, 't-acme');
      await publish(sim, 'ent-demo', 'task.completed', { taskId: 't-2' });
      await demoStream.next((f) => f.event === 'task.completed');
      assert.ok(!demoStream.frames.some((f) => f.data?.taskId === 't-acme'));
    } finally {
      demoStream.close();
      acmeStream.close();
    }
  });

  test('a closed stream is released', async () => {
    const tokens = await signIn(sim);
    const stats = async () => (await call(sim, '/__sim/stats', { raw: true })).body.openStreams;
    const before = await stats();
    const stream = await openEventStream(sim, tokens.access_token);
    await stream.next();
    assert.equal(await stats(), before + 1);
    stream.close();
    for (let i = 0; i < 50 && (await stats()) !== before; i++) await new Promise((r) => setTimeout(r, 50));
    assert.equal(await stats(), before);
  });
});
