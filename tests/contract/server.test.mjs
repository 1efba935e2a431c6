// Serving: CORS, error bodies, body limits, the built console, access log, shutdown.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { startSim, call, signIn, requestStreamTicket, openEventStreamWithTicket } from './harness.mjs';

// A raw request, for paths fetch() would normalise.
function rawGet(sim, target) {
  const { hostname, port } = new URL(sim.baseUrl);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname, () => {
      socket.write(`GET ${target} HTTP/1.1\r\nHost: ${hostname}\r\nConnection: close\r\n\r\n`);
    });
    let data = '';
    socket.on('data', (chunk) => (data += chunk));
    socket.on('end', () => resolve({ status: Number(data.split(' ')[1]), text: data }));
    socket.on('error', reject);
  });
}

describe('API serving', () => {
  let sim;
  before(async () => {
    sim = await startSim({ args: ['--allow-origin', 'http://localhost:5173'] });
  });
  after(() => sim.stop());

  test('CORS admits the configured origins with credentials and no others', async () => {
    for (const origin of ['tarvel-app://localhost', 'http://localhost:4200', 'http://127.0.0.1:4200', 'http://localhost:5173']) {
      const res = await call(sim, '/auth/sso/enforce-status?company=demo', { headers: { Origin: origin } });
      assert.equal(res.headers.get('access-control-allow-origin'), origin);
      assert.equal(res.headers.get('access-control-allow-credentials'), 'true');
    }
    const foreign = await call(sim, '/auth/sso/enforce-status?company=demo', { headers: { Origin: 'https://evil.example' } });
    assert.equal(foreign.headers.get('access-control-allow-origin'), null);
  });

  test('preflights', async () => {
    const ask = (origin) =>
      fetch(`${sim.apiBase}/notifications`, {
        method: 'OPTIONS',
        headers: { Origin: origin, 'Access-Control-Request-Method': 'PATCH', 'Access-Control-Request-Headers': 'authorization,x-enterprise-id,content-type' },
      });
    const ok = await ask('tarvel-app://localhost');
    assert.equal(ok.status, 204);
    assert.equal(ok.headers.get('access-control-allow-origin'), 'tarvel-app://localhost');
    assert.match(ok.headers.get('access-control-allow-methods'), /PATCH/);
    for (const header of ['Authorization', 'X-Enterprise-Id', 'Content-Type']) {
      assert.match(ok.headers.get('access-control-allow-headers'), new RegExp(header));
    }
    const refused = await ask('https://evil.example');
    assert.equal(refused.status, 403);
    assert.equal(refused.headers.get('access-control-allow-origin'), null);
  });

  test('errors are JSON with a message', async () => {
    const tokens = await signIn(sim);
    const cases = [
      [() => call(sim, '/no/such/route'), 404],
      [() => call(sim, '/auth/headless-login'), 405],
      [() => call(sim, '/auth/headless-login', { method: 'POST', body: '{"companyName": "demo",' }), 400],
      [() => call(sim, '/auth/headless-login', { method: 'POST', body: '{"a":1,"a":2}' }), 400],
      [() => call(sim, '/users/me/notifications', { method: 'PATCH', tokens, body: '[1, 2] trailing' }), 400],
    ];
    for (const [send, status] of cases) {
      const res = await send();
      assert.equal(res.status, status);
      assert.match(res.headers.get('content-type'), /application\/json/);
      assert.equal(typeof res.body.message, 'string');
    }
    const wrongMethod = await call(sim, '/auth/headless-login', { method: 'DELETE' });
    assert.equal(wrongMethod.headers.get('allow'), 'POST');
  });

  test('an oversized body is refused with 413 and the server keeps serving', async () => {
    // Several times: a server that closes while the body still arrives resets the connection,
    // and the client then often never sees the refusal.
    const body = JSON.stringify({ pad: 'x'.repeat(2 * 1024 * 1024) });
    for (let i = 0; i < 8; i++) {
      const res = await call(sim, '/auth/headless-login', { method: 'POST', body });
      assert.equal(res.status, 413);
    }
    assert.equal((await call(sim, '/auth/sso/enforce-status?company=demo')).status, 200);
  });

  test('simulator controls are outside /api/v1', async () => {
    assert.equal((await call(sim, '/__sim/faults', { raw: true })).status, 200);
    assert.equal((await call(sim, '/__sim/faults')).status, 404);
  });

  test('without --console-dir, non-API paths are 404', async () => {
    assert.equal((await call(sim, '/', { raw: true })).status, 404);
  });
});

describe('console directory', () => {
  let sim;
  let root;
  before(async () => {
    root = await fs.mkdtemp(path.join(os.tmpdir(), 'sim-console-'));
    const dist = path.join(root, 'dist');
    await fs.mkdir(path.join(dist, 'assets'), { recursive: true });
    await fs.writeFile(path.join(dist, 'index.html'), '<!doctype html><div id="root"></div>');
    await fs.writeFile(path.join(dist, 'assets', 'index-abc123.js'), 'console.log(1)');
    await fs.writeFile(path.join(dist, 'assets', 'index-abc123.css'), 'body{}');
    await fs.writeFile(path.join(root, 'secret.txt'), 'do not serve');
    await fs.symlink(path.join(root, 'secret.txt'), path.join(dist, 'leak.txt'));
    sim = await startSim({ args: ['--console-dir', dist] });
  });
  after(async () => {
    await sim.stop();
    await fs.rm(root, { recursive: true });
  });

  test('files get their content type and caching', async () => {
    const js = await call(sim, '/assets/index-abc123.js', { raw: true });
    assert.equal(js.status, 200);
    assert.match(js.headers.get('content-type'), /text\/javascript/);
    assert.match(js.headers.get('cache-control'), /immutable/);
    assert.match((await call(sim, '/assets/index-abc123.css', { raw: true })).headers.get('content-type'), /text\/css/);
    const index = await call(sim, '/', { raw: true });
    assert.match(index.headers.get('content-type'), /text\/html/);
    assert.equal(index.headers.get('cache-control'), 'no-cache');
    const again = await fetch(`${sim.baseUrl}/assets/index-abc123.js`, { headers: { 'If-None-Match': js.headers.get('etag') } });
    assert.equal(again.status, 304);
  });

  test('every answer carries the security headers, console and API alike', async () => {
    const { port } = new URL(sim.baseUrl);
    const answers = {
      'console page': await call(sim, '/tasks/live', { raw: true }),
      script: await call(sim, '/assets/index-abc123.js', { raw: true }),
      'missing file': await call(sim, '/assets/nope.js', { raw: true }),
      'API answer': await call(sim, '/auth/sso/enforce-status?companyName=demo'),
      'API refusal': await call(sim, '/buyer/cluster/nodes'),
      'event stream refusal': await call(sim, '/buyer/cluster/events'),
    };
    for (const [what, res] of Object.entries(answers)) {
      const policy = res.headers.get('content-security-policy') ?? '';
      const directives = Object.fromEntries(policy.split(';').map((d) => d.trim().split(/\s+/)).map(([name, ...values]) => [name, values]));
      assert.deepEqual(directives['default-src'], ["'self'"], `${what}: ${policy}`);
      assert.deepEqual(directives['script-src'], ["'self'"], what);
      assert.deepEqual(directives['frame-ancestors'], ["'none'"], what);
      assert.deepEqual(directives['connect-src'], ["'self'", `http://localhost:${port}`, `http://127.0.0.1:${port}`], what);
      assert.equal(res.headers.get('x-content-type-options'), 'nosniff', what);
      assert.equal(res.headers.get('referrer-policy'), 'no-referrer', what);
    }
  });

  test('console routes get index.html; missing files are 404', async () => {
    for (const route of ['/tasks/live', '/login', '/sso/result?ok=1']) {
      const res = await call(sim, route, { raw: true });
      assert.equal(res.status, 200, route);
      assert.match(res.text, /id="root"/);
    }
    assert.equal((await call(sim, '/assets/missing-000.js', { raw: true })).status, 404);
  });

  test('nothing outside the directory is served', async () => {
    for (const target of ['/../secret.txt', '/%2e%2e/secret.txt', '/assets/..%2f..%2fsecret.txt', '/assets/%5c..%5csecret.txt']) {
      const res = await rawGet(sim, target);
      assert.ok([403, 404].includes(res.status), `${target}: ${res.status}`);
      assert.doesNotMatch(res.text, /do not serve/);
    }
    const link = await call(sim, '/leak.txt', { raw: true });
    assert.equal(link.status, 404);
    assert.doesNotMatch(link.text, /do not serve/);
  });
});

test('the access log never holds tokens or passwords, and SIGTERM stops the server', async () => {
  const sim = await startSim();
  const tokens = await signIn(sim);
  const stream = await fetch(`${sim.apiBase}/buyer/cluster/events?access_token=${encodeURIComponent(tokens.access_token)}`);
  await stream.body.cancel();
  const ticket = (await requestStreamTicket(sim, tokens.access_token)).body.ticket;
  (await openEventStreamWithTicket(sim, ticket)).close();
  await call(sim, `/auth/sso/enforce-status?company=demo&password=hunter2`);
  await new Promise((r) => setTimeout(r, 200));
  const { code, signal } = await sim.stop();
  assert.equal(code, 0, `exit ${code} ${signal}`);
  const { stdout, stderr } = sim.output();
  assert.match(stderr, /\/buyer\/cluster\/events\?access_token=\*\*\*/);
  assert.match(stderr, /\/buyer\/cluster\/events\?ticket=\*\*\* 200/);
  assert.match(stderr, /POST \/api\/v1\/auth\/headless-login 200/);
  for (const secret of [tokens.access_token, ticket, 'tarvel-demo', 'hunter2']) assert.ok(!stderr.includes(secret), 'secret in log');
  assert.match(stdout, /stopped/);
});

test('port and host flags', async () => {
  await assert.rejects(startSim({ args: ['--host', 'example.com'] }), /IP address/);
  await assert.rejects(startSim({ args: ['--port', '70000'] }), /--port/);
  await assert.rejects(startSim({ args: ['--no-such-flag'] }), /unknown option/);
});
