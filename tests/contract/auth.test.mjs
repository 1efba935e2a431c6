// Sign-in family: password sign-in, refresh rotation, sign-out, enforcement lookup,
// application access, and the bearer/organisation check of authenticated routes.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSim, call, signIn, decodeClaims, DEMO_PASSWORD } from './harness.mjs';

const login = (sim, body) => call(sim, '/auth/headless-login', { method: 'POST', body });

describe('sign-in and tokens', () => {
  let sim;
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.stop());

  test('password sign-in answers the token response the console reads', async () => {
    const res = await login(sim, { companyName: ' demo ', username: 'admin', password: DEMO_PASSWORD, productId: 'buyer-cluster' });
    assert.equal(res.status, 200);
    const body = res.body;
    for (const key of ['access_token', 'refresh_token', 'id_token', 'org_id']) assert.equal(typeof body[key], 'string', key);
    assert.equal(typeof body.expires_in, 'number');
    assert.ok(Array.isArray(body.scopes) && body.scopes.includes('launcher:buyer-cluster:read'));
    const claims = decodeClaims(body.access_token);
    assert.equal(claims.org, body.org_id);
    assert.equal(claims.username, 'admin');
    assert.match(claims.email, /@/);
    assert.deepEqual(claims.scopes, body.scopes);
    assert.ok(claims.exp - Date.now() / 1000 > 800 && claims.exp - Date.now() / 1000 <= 900);
    assert.equal(decodeClaims(body.id_token).sub, claims.sub);
    assert.match(res.headers.get('set-cookie') ?? '', /HttpOnly/);
  });

  test('email works as the account name', async () => {
    const res = await login(sim, { companyName: 'demo', username: 'operator@demo.tarvel.test', password: DEMO_PASSWORD });
    assert.equal(res.status, 200);
    assert.deepEqual(res.body.scopes, ['buyer:cluster:read', 'launcher:buyer-cluster:read']);
  });

  test('refused sign-ins', async () => {
    const cases = [
      [{ companyName: 'demo', username: 'admin', password: 'wrong' }, 401],
      [{ companyName: 'nope', username: 'admin', password: DEMO_PASSWORD }, 401],
      [{ companyName: 'demo', username: 'ghost', password: DEMO_PASSWORD }, 401],
      [{ companyName: 'demo', username: 'admin', password: '' }, 400],
      [{ companyName: 'sso-only', username: 'member', password: DEMO_PASSWORD }, 403],
    ];
    for (const [body, status] of cases) {
      const res = await login(sim, body);
      assert.equal(res.status, status, JSON.stringify(body));
      assert.equal(typeof res.body.message, 'string');
    }
    const wrong = await login(sim, cases[0][0]);
    assert.equal(wrong.body.message, '登录失败，请检查公司名称、用户名和密码');
  });

  test('a refresh token works once and rotates', async () => {
    const first = await signIn(sim);
    const refresh = (token, org = first.org_id) =>
      call(sim, '/auth/refresh', { method: 'POST', body: { organizationId: org, refreshToken: token } });
    assert.equal((await refresh(first.refresh_token, 'ent-acme')).status, 401, 'other organisation');
    const second = await refresh(first.refresh_token);
    assert.equal(second.status, 200);
    assert.notEqual(second.body.refresh_token, first.refresh_token);
    assert.equal(second.body.org_id, first.org_id);
    assert.equal(typeof second.body.expires_in, 'number');
    assert.equal((await refresh(first.refresh_token)).status, 401, 'used token');
    assert.equal((await refresh('f'.repeat(64))).status, 401, 'unknown token');
    assert.equal((await call(sim, '/auth/refresh', { method: 'POST', body: { organizationId: first.org_id } })).status, 401);
    assert.equal((await refresh(second.body.refresh_token)).status, 200);
  });

  test('sign-out ends the refresh and access tokens of the signed-in session', async () => {
    const res = await login(sim, { companyName: 'demo', username: 'admin', password: DEMO_PASSWORD });
    const other = await signIn(sim);
    const cookie = res.headers.get('set-cookie').split(';')[0];
    assert.equal((await call(sim, '/notifications/unread-count', { tokens: res.body })).status, 200);
    const out = await call(sim, '/auth/logout', { method: 'POST', headers: { Cookie: cookie } });
    assert.equal(out.status, 204);
    assert.equal((await call(sim, '/notifications/unread-count', { tokens: res.body })).status, 401);
    assert.equal((await call(sim, '/notifications/unread-count', { tokens: other })).status, 200, 'another sign-in lives on');
    const refreshed = await call(sim, '/auth/refresh', {
      method: 'POST',
      body: { organizationId: res.body.org_id, refreshToken: res.body.refresh_token },
    });
    assert.equal(refreshed.status, 401);
    assert.equal((await call(sim, '/auth/logout', { method: 'POST' })).status, 204, 'without a cookie');
  });

  // Where the sign-in cookie is not sent (the desktop program, a console on another origin),
  // the sign-out names the sign-in by its tokens, as the console sends them.
  test('sign-out without the cookie ends the sign-in named by the bearer token or the refresh token', async () => {
    const refresh = (tokens) =>
      call(sim, '/auth/refresh', { method: 'POST', body: { organizationId: tokens.org_id, refreshToken: tokens.refresh_token } });
    const cases = [
      ['both', (t) => ({ headers: { Authorization: `Bearer ${t.access_token}` }, body: { refreshToken: t.refresh_token } })],
      ['the bearer token', (t) => ({ headers: { Authorization: `Bearer ${t.access_token}` } })],
      ['the refresh token', (t) => ({ body: { refreshToken: t.refresh_token } })],
    ];
    for (const [name, request] of cases) {
      const first = await signIn(sim);
      // A refreshed sign-in: the sign-out names it by its current tokens.
      const tokens = (await refresh(first)).body;
      const bystander = await signIn(sim);
      assert.equal((await call(sim, '/auth/logout', { method: 'POST', ...request(tokens) })).status, 204, name);
      assert.equal((await refresh(tokens)).status, 401, `${name}: refresh token refused`);
      assert.equal((await call(sim, '/notifications/unread-count', { tokens })).status, 401, `${name}: access token refused`);
      assert.equal((await refresh(bystander)).status, 200, `${name}: another sign-in lives on`);
    }
  });

  test('two windows that refresh with the same token at once do not sign each other out', async () => {
    // Both read the same token set from the shared store and ask in the same moment; the one
    // refused adopts what the other stored, and the sign-in goes on for both.
    const first = await signIn(sim);
    const refresh = (token) =>
      call(sim, '/auth/refresh', { method: 'POST', body: { organizationId: first.org_id, refreshToken: token } });
    const answers = await Promise.all([refresh(first.refresh_token), refresh(first.refresh_token)]);
    assert.deepEqual(answers.map((a) => a.status).sort(), [200, 401]);
    const stored = answers.find((a) => a.status === 200).body;
    assert.equal((await call(sim, '/notifications/unread-count', { tokens: stored })).status, 200);
    assert.equal((await refresh(first.refresh_token)).status, 401, 'a late copy of the race');
    const next = await refresh(stored.refresh_token);
    assert.equal(next.status, 200);
    assert.equal((await call(sim, '/notifications/unread-count', { tokens: next.body })).status, 200);
  });

  test('SSO enforcement lookup', async () => {
    const enforced = await call(sim, '/auth/sso/enforce-status?company=SSO-ONLY');
    assert.deepEqual(enforced.body, { enforced: true, provider: 'feishu' });
    assert.deepEqual((await call(sim, '/auth/sso/enforce-status?company=demo')).body, { enforced: false, provider: null });
    assert.deepEqual((await call(sim, '/auth/sso/enforce-status?company=unknown')).body, { enforced: false, provider: null });
    assert.equal((await call(sim, '/auth/sso/enforce-status')).status, 400);
  });

  test('application access by scope', async () => {
    const cases = [
      ['demo', 'admin', 200],
      ['demo', 'operator', 200],
      ['demo', 'outsider', 403],
    ];
    for (const [company, username, status] of cases) {
      const tokens = await signIn(sim, { company, username });
      const res = await call(sim, '/platform/products/buyer-cluster/access', { tokens });
      assert.equal(res.status, status, username);
      if (status === 200) assert.deepEqual([res.body.productId, res.body.authorized], ['buyer-cluster', true]);
      else assert.equal(res.body.message, '当前账号未获授权使用此应用，请联系管理员单独授权。');
    }
  });

  test('authenticated routes check the bearer token and the organisation header', async () => {
    const tokens = await signIn(sim);
    const acme = await signIn(sim, { company: 'acme' });
    const bearer = { Authorization: `Bearer ${tokens.access_token}` };
    const tampered = tokens.access_token.slice(0, -2) + (tokens.access_token.endsWith('A') ? 'BB' : 'AA');
    const cases = [
      [{}, 401],
      [{ Authorization: 'Bearer nonsense', 'X-Enterprise-Id': tokens.org_id }, 401],
      [{ Authorization: `Bearer ${tampered}`, 'X-Enterprise-Id': tokens.org_id }, 401],
      [{ Authorization: `Basic ${tokens.access_token}`, 'X-Enterprise-Id': tokens.org_id }, 401],
      // Same key, same user, but an identity token says who someone is, not what they may do.
      [{ Authorization: `Bearer ${tokens.id_token}`, 'X-Enterprise-Id': tokens.org_id }, 401],
      [bearer, 403],
      [{ ...bearer, 'X-Enterprise-Id': acme.org_id }, 403],
      [{ ...bearer, 'x-enterprise-id': tokens.org_id }, 200],
    ];
    for (const [headers, status] of cases) {
      const res = await call(sim, '/notifications/unread-count', { headers });
      assert.equal(res.status, status, JSON.stringify(Object.keys(headers)));
      if (status !== 200) assert.equal(typeof res.body.message, 'string');
    }
  });
});

test('an access token stops working when it expires', async () => {
  // Expiry is in whole seconds: a 2 s lifetime leaves at least 1 s for the first call.
  const sim = await startSim({ args: ['--access-token-ttl', '2'] });
  try {
    const tokens = await signIn(sim);
    assert.equal(tokens.expires_in, 2);
    assert.equal((await call(sim, '/notifications/unread-count', { tokens })).status, 200);
    await new Promise((r) => setTimeout(r, 3100));
    assert.equal((await call(sim, '/notifications/unread-count', { tokens })).status, 401);
  } finally {
    await sim.stop();
  }
});

test('--demo-password, --jwt-secret and --accounts', async () => {
  const fs = await import('node:fs/promises');
  const os = await import('node:os');
  const path = await import('node:path');
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'sim-accounts-'));
  const file = path.join(dir, 'accounts.json');
  await fs.writeFile(file, JSON.stringify({
    companies: [{ slug: 'initech', orgId: 'ent-initech', accounts: [{ username: 'peter', password: 'tps-report', scopes: ['platform:admin'] }] }],
  }));
  const secret = 'a-shared-secret-of-some-length';
  const a = await startSim({ args: ['--accounts', file, '--jwt-secret', secret] });
  const b = await startSim({ args: ['--demo-password', 'other-pass', '--jwt-secret', secret] });
  try {
    const peter = await signIn(a, { company: 'initech', username: 'peter', password: 'tps-report' });
    assert.equal(peter.org_id, 'ent-initech');
    assert.equal((await login(a, { companyName: 'demo', username: 'admin', password: DEMO_PASSWORD })).status, 401);
    assert.equal((await login(b, { companyName: 'demo', username: 'admin', password: DEMO_PASSWORD })).status, 401);
    const admin = await signIn(b, { password: 'other-pass' });
    // Same secret: a token of one instance verifies at the other.
    assert.equal((await call(a, '/notifications/unread-count', { tokens: admin })).status, 200);
  } finally {
    await Promise.all([a.stop(), b.stop()]);
    await fs.rm(dir, { recursive: true });
  }
});

test('an unreadable accounts file stops the start with a message', async () => {
  await assert.rejects(startSim({ args: ['--accounts', '/nonexistent/accounts.json'] }), /cannot read accounts file/);
});

describe('password guessing', () => {
  let sim;
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.stop());

  test('one client address is slowed down after 20 failed sign-ins, with the time to wait', async () => {
    for (let i = 0; i < 20; i += 1) {
      const res = await login(sim, { companyName: 'demo', username: `nobody-${i}`, password: 'guess' });
      assert.equal(res.status, 401, `attempt ${i + 1}`);
    }
    const refused = await login(sim, { companyName: 'demo', username: 'admin', password: DEMO_PASSWORD });
    assert.equal(refused.status, 429);
    assert.equal(refused.headers.get('retry-after'), '3');
    assert.equal(refused.body.code, 'TOO_MANY_ATTEMPTS');
    assert.equal(refused.body.message, '登录尝试过于频繁，请 3 秒后再试');
  });
});
