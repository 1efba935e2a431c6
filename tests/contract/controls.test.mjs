// Who may drive the simulator: the controls below /__sim need the control token, and no
// request is served unless its Host header names this server (no web page, no host name
// rebound to 127.0.0.1).
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSim, call, rawRequest, signIn, CONTROL_TOKEN_HEADER } from './harness.mjs';

describe('control token', () => {
  let sim;
  before(async () => {
    sim = await startSim({ args: ['--control-token', 'given-by-the-test-0123'] });
  });
  after(() => sim.stop());

  test('the controls answer only with the token', async () => {
    const faults = (headers) => call(sim, '/__sim/faults', { raw: true, headers });
    assert.equal((await faults({})).status, 200, 'the harness sends the token it gave');
    assert.equal((await fetch(`${sim.baseUrl}/__sim/faults`)).status, 403, 'no token');
    for (const token of ['', 'given-by-the-test-012', 'given-by-the-test-01234', 'GIVEN-BY-THE-TEST-0123']) {
      assert.equal((await faults({ [CONTROL_TOKEN_HEADER]: token })).status, 403, `token ${JSON.stringify(token)}`);
    }
    const refused = await call(sim, '/__sim/launcher-tickets', {
      method: 'POST',
      raw: true,
      headers: { [CONTROL_TOKEN_HEADER]: 'nope' },
      body: { company: 'demo', username: 'admin' },
    });
    assert.equal(refused.status, 403);
    assert.match(refused.body.message, new RegExp(CONTROL_TOKEN_HEADER));
  });

  test('the API itself needs no control token', async () => {
    assert.equal((await call(sim, '/auth/sso/enforce-status?company=demo')).status, 200);
  });
});

test('without a given token a random one is printed on the start-up line', async () => {
  const sim = await startSim({ env: { TARVEL_SIM_CONTROL_TOKEN: '' } });
  try {
    const printed = /listening on http:\/\/\S+ \(control token ([0-9a-f]{32})\)/.exec(sim.output().stdout);
    assert.ok(printed, sim.output().stdout);
    const withPrinted = await call(sim, '/__sim/stats', { raw: true, headers: { [CONTROL_TOKEN_HEADER]: printed[1] } });
    assert.equal(withPrinted.status, 200);
    assert.equal((await call(sim, '/__sim/stats', { raw: true })).status, 403, 'the harness token is not the one in use');
  } finally {
    await sim.stop();
  }
});

describe('Host header', () => {
  let sim;
  let port;
  before(async () => {
    sim = await startSim({ args: ['--public-url', 'http://sim.example.test:8080'] });
    port = new URL(sim.baseUrl).port;
  });
  after(() => sim.stop());

  const get = (target, hostLines) =>
    rawRequest(sim, `GET ${target} HTTP/1.1\r\n${hostLines}${CONTROL_TOKEN_HEADER}: ${sim.controlToken}\r\nConnection: close\r\n\r\n`);

  test('names of this server are served', async () => {
    for (const host of [`127.0.0.1:${port}`, `localhost:${port}`, 'localhost', 'sim.example.test:8080']) {
      assert.equal((await get('/__sim/stats', `Host: ${host}\r\n`)).status, 200, host);
      assert.equal((await get('/api/v1/auth/sso/enforce-status?company=demo', `Host: ${host}\r\n`)).status, 200, host);
    }
  });

  test('a foreign or rebound name is refused everywhere, even with the control token', async () => {
    for (const host of [`evil.example:${port}`, `localhost.evil.example:${port}`, `127.0.0.2:${port}`]) {
      for (const target of ['/__sim/stats', '/api/v1/auth/sso/enforce-status?company=demo']) {
        const res = await get(target, `Host: ${host}\r\n`);
        assert.equal(res.status, 421, `${host} ${target}`);
        assert.match(res.text, /"message"/);
      }
    }
  });

  test('a request without exactly one Host header is refused', async () => {
    assert.equal((await get('/__sim/stats', '')).status, 400, 'no Host');
    assert.equal((await get('/__sim/stats', `Host: localhost:${port}\r\nHost: evil.example\r\n`)).status, 400, 'two');
    const http10 = await rawRequest(sim, `GET /api/v1/auth/sso/enforce-status?company=demo HTTP/1.0\r\n\r\n`);
    assert.equal(http10.status, 400);
  });

  test('a browser page elsewhere cannot sign in through a rebound name', async () => {
    const body = JSON.stringify({ companyName: 'demo', username: 'admin', password: 'tarvel-demo' });
    const res = await rawRequest(
      sim,
      `POST /api/v1/auth/headless-login HTTP/1.1\r\nHost: rebind.example:${port}\r\nContent-Type: application/json\r\n` +
        `Content-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`,
    );
    assert.equal(res.status, 421);
    assert.doesNotMatch(res.text, /access_token/);
    assert.ok(await signIn(sim), 'with its own name it still signs in');
  });
});
