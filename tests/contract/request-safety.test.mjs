// Requests the simulator must survive and refuse cleanly: bodies not declared as JSON, JSON
// nested absurdly deep, bytes that are not UTF-8, too many connections from one address,
// and running out of file descriptors.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import net from 'node:net';
import { startSim, call, rawRequest, signIn, openEventStream } from './harness.mjs';

const waitFor = async (what, check, timeoutMs = 15000) => {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
};

// Opens `count` connections that send nothing and stay open until closed.
async function idleConnections(sim, count) {
  const { hostname, port } = new URL(sim.baseUrl);
  const sockets = await Promise.all(
    Array.from({ length: count }, () => new Promise((resolve, reject) => {
      const socket = net.connect(Number(port), hostname, () => resolve(socket));
      socket.on('error', reject);
    })),
  );
  return { sockets, close: () => sockets.forEach((s) => s.destroy()) };
}

describe('request bodies and text', () => {
  let sim;
  let tokens;
  before(async () => {
    sim = await startSim({ args: ['--scenario', 'empty'] });
    tokens = await signIn(sim);
  });
  after(() => sim.stop());

  test('a body is read only when declared as JSON', async () => {
    const login = JSON.stringify({ companyName: 'demo', username: 'admin', password: 'tarvel-demo' });
    for (const type of ['text/plain', 'text/plain;charset=UTF-8', 'application/x-www-form-urlencoded', 'multipart/form-data; boundary=x']) {
      const res = await call(sim, '/auth/headless-login', { method: 'POST', body: login, headers: { 'Content-Type': type } });
      assert.equal(res.status, 415, type);
      assert.equal(typeof res.body.message, 'string');
    }
    const control = await call(sim, '/__sim/events', {
      method: 'POST',
      raw: true,
      headers: { 'Content-Type': 'text/plain' },
      body: JSON.stringify({ orgId: 'ent-demo', type: 'task.failed', data: {} }),
    });
    assert.equal(control.status, 415);
    const declared = await call(sim, '/auth/headless-login', { method: 'POST', body: login, headers: { 'Content-Type': 'application/json; charset=utf-8' } });
    assert.equal(declared.status, 200);
  });

  test('JSON nested 50,000 deep is refused, and the server lives on', async () => {
    const nested = (depth) => '['.repeat(depth) + ']'.repeat(depth);
    const deep = nested(50000);
    // Half a million levels still fit the body limit; written out to an open stream they used
    // to overflow the stack.
    const deepest = nested(500000);
    const stream = await openEventStream(sim, tokens.access_token);
    try {
      const sends = [
        () => call(sim, '/auth/headless-login', { method: 'POST', body: deep }),
        () => call(sim, '/users/me/notifications', { method: 'PATCH', tokens, body: `{"a":${deep}}` }),
        () => call(sim, '/__sim/faults', { method: 'PUT', raw: true, body: `{"latencyMs":${deep}}` }),
        () => call(sim, '/__sim/events', { method: 'POST', raw: true, body: `{"orgId":"ent-demo","type":"task.failed","data":${deepest}}` }),
      ];
      for (const send of sends) {
        const res = await send();
        assert.equal(res.status, 400);
        assert.match(res.body.message, /嵌套/);
      }
      assert.equal((await call(sim, '/auth/sso/enforce-status?company=demo')).status, 200);
    } finally {
      stream.close();
    }
  });

  test('bytes that are not UTF-8 anywhere in a request get 400, never a reset', async () => {
    const { port } = new URL(sim.baseUrl);
    const head = (target, extra = '') =>
      Buffer.concat([
        Buffer.from(`GET `),
        Buffer.isBuffer(target) ? target : Buffer.from(target),
        Buffer.from(` HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAuthorization: Bearer ${tokens.access_token}\r\n`),
        Buffer.isBuffer(extra) ? extra : Buffer.from(extra),
        Buffer.from(`X-Enterprise-Id: ${tokens.org_id}\r\nConnection: close\r\n\r\n`),
      ]);
    const badBody = Buffer.from([...Buffer.from('{"companyName":"'), 0xff, 0xfe, ...Buffer.from('","username":"a","password":"b"}')]);
    const cases = {
      'percent-encoded path segment': head('/api/v1/buyer/cluster/nodes/%FF%FE'),
      'percent-encoded unknown path': head('/api/v1/no/such/%C0%AF'),
      'percent-encoded query': head('/api/v1/buyer/cluster/tasks?status=%FF'),
      'raw byte in the path': head(Buffer.from([...Buffer.from('/api/v1/buyer/cluster/nodes/'), 0xff])),
      'header value': head('/api/v1/buyer/cluster/stats/summary', Buffer.from([...Buffer.from('X-Note: '), 0xc3, 0x28, 13, 10])),
      'JSON body': Buffer.concat([
        Buffer.from(`POST /api/v1/auth/headless-login HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Type: application/json\r\n`),
        Buffer.from(`Content-Length: ${badBody.length}\r\nConnection: close\r\n\r\n`),
        badBody,
      ]),
    };
    for (const [name, bytes] of Object.entries(cases)) {
      const res = await rawRequest(sim, bytes);
      assert.equal(res.reset, false, `${name}: reset`);
      assert.equal(res.status, 400, `${name}: ${res.text.slice(0, 200)}`);
    }
    assert.equal((await call(sim, '/buyer/cluster/stats/summary', { tokens })).status, 200);
  });
});

test('connections past the cap of one client address are refused with 429 until one closes', async () => {
  const sim = await startSim({ args: ['--max-connections-per-client', '3', '--scenario', 'empty'] });
  const held = await idleConnections(sim, 3);
  try {
    const { port } = new URL(sim.baseUrl);
    const over = await rawRequest(sim, `GET /api/v1/auth/sso/enforce-status?company=demo HTTP/1.1\r\nHost: localhost:${port}\r\nConnection: close\r\n\r\n`);
    assert.equal(over.status, 429);
    assert.match(over.text, /"message":"[^"]+"/);
    held.sockets[0].destroy();
    await waitFor('a free connection slot', async () => (await rawRequest(sim, `GET /api/v1/auth/sso/enforce-status?company=demo HTTP/1.1\r\nHost: localhost:${port}\r\nConnection: close\r\n\r\n`)).status === 200);
  } finally {
    held.close();
    await sim.stop();
  }
});

test('out of file descriptors, the server waits instead of spinning, and recovers', async () => {
  const sim = await startSim({ launcher: ['sh', '-c', 'ulimit -n 40 && exec "$0" "$@"'], args: ['--no-access-log', '--scenario', 'empty'] });
  const cpuSeconds = () => {
    const fields = readFileSync(`/proc/${sim.process.pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return (Number(fields[11]) + Number(fields[12])) / 100; // utime + stime, in clock ticks
  };
  try {
    const held = await idleConnections(sim, 60);
    try {
      await new Promise((r) => setTimeout(r, 300));
      const before = cpuSeconds();
      await new Promise((r) => setTimeout(r, 2000));
      // Spinning takes whatever share of a core the machine leaves it; waiting takes next to none.
      const used = cpuSeconds() - before;
      assert.ok(used < 0.1, `the server used ${used.toFixed(2)} s of CPU in 2 s while it could not accept`);
    } finally {
      held.close();
    }
    await waitFor('the server to answer again', async () => (await call(sim, '/auth/sso/enforce-status?company=demo')).status === 200);
  } finally {
    await sim.stop();
  }
});
