// The event stream: token check, SSE shape, heartbeats, organisation filter.
import { describe, test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startSim, call, signIn, openEventStream, openEventStreamWithTicket, requestStreamTicket } from './harness.mjs';

const publish = (sim, orgId, type, data) =>
  call(sim, '/__sim/events', { method: 'POST', raw: true, body: { orgId, type, data } });

describe('event stream', () => {
  let sim;
  before(async () => {
    sim = await startSim({ args: ['--heartbeat-seconds', '1', '--scenario', 'empty'] });
  });
  after(() => sim.stop());

  test('is refused without a valid ticket', async () => {
    const missing = await fetch(`${sim.apiBase}/buyer/cluster/events`, { headers: { Origin: 'tarvel-app://localhost' } });
    assert.equal(missing.status, 401);
    assert.equal(missing.headers.get('access-control-allow-origin'), 'tarvel-app://localhost');
    assert.equal(typeof (await missing.json()).message, 'string');
    assert.equal((await openEventStreamWithTicket(sim, 'f'.repeat(40))).status, 401);
    assert.equal((await requestStreamTicket(sim, 'not.a.token')).status, 401);
  });

  test('takes no access token in its address, and a ticket only once', async () => {
    const tokens = await signIn(sim);
    const inAddress = await fetch(`${sim.apiBase}/buyer/cluster/events?access_token=${encodeURIComponent(tokens.access_token)}`);
    assert.equal(inAddress.status, 401);
    assert.equal((await inAddress.json()).code, 'TOKEN_IN_ADDRESS');

    const issued = await requestStreamTicket(sim, tokens.access_token);
    assert.equal(issued.status, 200);
    assert.match(issued.body.ticket, /^[0-9a-f]{40}$/);
    assert.equal(issued.body.expiresIn, 30);
    const stream = await openEventStreamWithTicket(sim, issued.body.ticket);
    try {
      assert.equal(stream.status, 200);
      assert.equal((await openEventStreamWithTicket(sim, issued.body.ticket)).status, 401, 'used');
    } finally {
      stream.close();
    }
    // With a token in the address as well, even a fresh ticket is refused.
    const both = await requestStreamTicket(sim, tokens.access_token);
    const mixed = await fetch(
      `${sim.apiBase}/buyer/cluster/events?ticket=${both.body.ticket}&access_token=${encodeURIComponent(tokens.access_token)}`,
    );
    assert.equal(mixed.status, 401);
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

describe('event stream access', () => {
  let sim;
  before(async () => {
    sim = await startSim({ args: ['--heartbeat-seconds', '1', '--scenario', 'empty', '--max-streams-per-account', '2'] });
  });
  after(() => sim.stop());
  // Each test starts with every stream of the one before released.
  beforeEach(async () => {
    const open = async () => (await call(sim, '/__sim/stats', { raw: true })).body.openStreams;
    for (let i = 0; i < 200 && (await open()) !== 0; i++) await new Promise((r) => setTimeout(r, 50));
  });

  test('needs the scope the cluster routes need, and an access token', async () => {
    const cases = [
      [{ company: 'demo', username: 'admin' }, 200],
      [{ company: 'demo', username: 'operator' }, 200],
      [{ company: 'demo', username: 'outsider' }, 403],
    ];
    for (const [account, status] of cases) {
      const tokens = await signIn(sim, account);
      const stream = await openEventStream(sim, tokens.access_token);
      stream.close();
      assert.equal(stream.status, status, account.username);
      if (status !== 200) assert.match(JSON.parse(stream.text).message, /buyer:cluster:read/);
    }
    const idToken = await openEventStream(sim, (await signIn(sim)).id_token);
    assert.equal(idToken.status, 401);
  });

  test('an account may hold only so many open streams', async () => {
    const admin = await signIn(sim);
    const held = [await openEventStream(sim, admin.access_token), await openEventStream(sim, admin.access_token)];
    try {
      const over = await openEventStream(sim, (await signIn(sim)).access_token);
      assert.equal(over.status, 429, 'the cap is per account, across sign-ins');
      assert.match(JSON.parse(over.text).message, /事件流/);
      const operator = await openEventStream(sim, (await signIn(sim, { username: 'operator' })).access_token);
      assert.equal(operator.status, 200, 'another account has its own');
      operator.close();
      held.pop().close();
      let again;
      for (let i = 0; i < 100 && again?.status !== 200; i++) {
        again?.close();
        again = await openEventStream(sim, admin.access_token);
      }
      assert.equal(again.status, 200, 'a closed stream frees its place');
      held.push(again);
    } finally {
      held.forEach((s) => s.close());
    }
  });

  test('closes when its sign-in signs out, and cannot be reopened', async () => {
    const login = await call(sim, '/auth/headless-login', {
      method: 'POST',
      body: { companyName: 'demo', username: 'admin', password: 'tarvel-demo' },
    });
    const stream = await openEventStream(sim, login.body.access_token);
    try {
      await stream.next((f) => f.comment !== undefined);
      const cookie = login.headers.get('set-cookie').split(';')[0];
      assert.equal((await call(sim, '/auth/logout', { method: 'POST', headers: { Cookie: cookie } })).status, 204);
      await assert.rejects(stream.next(() => false, 5000), /event stream ended/);
      assert.equal((await openEventStream(sim, login.body.access_token)).status, 401);
    } finally {
      stream.close();
    }
  });
});

test('an event stream closes when its access token expires', async () => {
  const sim = await startSim({ args: ['--access-token-ttl', '2', '--heartbeat-seconds', '1', '--scenario', 'empty'] });
  try {
    const tokens = await signIn(sim);
    const stream = await openEventStream(sim, tokens.access_token);
    assert.equal(stream.status, 200);
    const opened = Date.now();
    await assert.rejects(stream.next(() => false, 6000), /event stream ended/);
    assert.ok(Date.now() - opened < 4000, 'ended with the token, not by chance later');
    stream.close();
  } finally {
    await sim.stop();
  }
});
