// SSO through the provider stand-in, ticket exchange, and launcher handoff tickets.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSim, call, decodeClaims, DEMO_PASSWORD } from './harness.mjs';

function authorizeUrl(sim, { provider = 'feishu', returnTo = sim.baseUrl, slug = 'demo', state } = {}) {
  const q = new URLSearchParams({ returnTo, slug, app: 'buyer-cluster', ...(state ? { state } : {}) });
  return `/auth/sso/${provider}/authorize?${q}`;
}

// Posts the provider page's form as a browser does.
function postProviderForm(sim, fields, { provider = 'feishu', headers = {} } = {}) {
  return call(sim, `/auth/sso/${provider}/authorize`, {
    method: 'POST',
    body: new URLSearchParams({ app: 'buyer-cluster', ...fields }).toString(),
    headers: { 'Content-Type': 'application/x-www-form-urlencoded', ...headers },
  });
}

// Signs in on the provider page and follows the callback; resolves with the result address.
async function choose(sim, mailbox, { returnTo = sim.baseUrl, slug = 'demo', password = '', state = '' } = {}) {
  const signedIn = await postProviderForm(sim, { returnTo, slug, mailbox, password, state });
  assert.equal(signedIn.status, 303, signedIn.text);
  const res = await call(sim, signedIn.headers.get('location'), { raw: true });
  assert.equal(res.status, 302, res.text);
  return new URL(res.headers.get('location'));
}

const exchange = (sim, ticket) => call(sim, '/auth/sso/exchange', { method: 'POST', body: { ticket, productId: 'buyer-cluster' } });

describe('SSO', () => {
  let sim;
  before(async () => {
    sim = await startSim({ args: ['--allow-origin', 'https://console.example.test'] });
  });
  after(() => sim.stop());

  test('the authorise page lists the company mailboxes and asks for the password', async () => {
    const res = await call(sim, authorizeUrl(sim, { state: 'n0nce' }));
    assert.equal(res.status, 200);
    assert.match(res.headers.get('content-type'), /text\/html/);
    assert.match(res.text, /admin@demo\.tarvel\.test/);
    assert.match(res.text, /<form method="post" action="authorize">/);
    assert.match(res.text, /type="password" name="password"/);
    assert.ok(res.text.includes(`name="returnTo" value="${sim.baseUrl}"`));
    assert.match(res.text, /name="state" value="n0nce"/);
  });

  test('nobody is signed in without the account\'s password', async () => {
    // The bare mailbox in the callback, as the provider page used to send it, is no longer enough.
    const bare = new URLSearchParams({ returnTo: sim.baseUrl, slug: 'demo', mailbox: 'admin@demo.tarvel.test' });
    const res = await call(sim, `/auth/sso/feishu/callback?${bare}`);
    assert.equal(res.status, 400);
    assert.equal(res.headers.get('location'), null);
    for (const [mailbox, slug] of [['admin@demo.tarvel.test', 'demo'], ['member@sso-only.tarvel.test', 'sso-only']]) {
      const wrong = await postProviderForm(sim, { returnTo: sim.baseUrl, slug, mailbox, password: 'guess' });
      assert.equal(wrong.status, 401, mailbox);
      assert.equal(wrong.headers.get('location'), null);
      assert.match(wrong.text, /邮箱或密码不正确/);
    }
    const elsewhere = await postProviderForm(
      sim,
      { returnTo: sim.baseUrl, slug: 'demo', mailbox: 'admin@demo.tarvel.test', password: DEMO_PASSWORD },
      { headers: { Origin: 'https://evil.example' } },
    );
    assert.equal(elsewhere.status, 403);
  });

  test('the page cannot be used as an open redirect', async () => {
    const port = new URL(sim.baseUrl).port;
    for (const returnTo of [
      'https://evil.example',
      `${sim.baseUrl}/path`,
      `http://user@127.0.0.1:${port}`,
      'http://127.0.0.1:1',
      'http://localhost:5173',
      'javascript:alert(1)',
      '',
    ]) {
      const res = await call(sim, authorizeUrl(sim, { returnTo }));
      assert.equal(res.status, 400, returnTo);
      const form = await postProviderForm(sim, { returnTo, slug: 'demo', mailbox: 'left@demo.tarvel.test' });
      assert.equal(form.status, 400, returnTo);
    }
    assert.equal((await call(sim, authorizeUrl(sim, { provider: 'github' }))).status, 404);
    // Where this simulator serves the console, and the origins it was told to allow.
    for (const returnTo of [sim.baseUrl, `http://localhost:${port}`, 'https://console.example.test', 'tarvel-app://localhost']) {
      assert.equal((await call(sim, authorizeUrl(sim, { returnTo }))).status, 200, returnTo);
    }
  });

  test('a chosen account comes back with a single-use ticket that exchanges for tokens', async () => {
    const location = await choose(sim, 'operator@demo.tarvel.test', { password: DEMO_PASSWORD, state: 'n0nce' });
    assert.equal(location.origin + location.pathname, `${sim.baseUrl}/sso/result`);
    assert.equal(location.searchParams.get('ok'), '1');
    assert.equal(location.searchParams.get('state'), 'n0nce');
    assert.equal(location.searchParams.get('email'), 'operator@demo.tarvel.test');
    const ticket = location.searchParams.get('ticket');
    const res = await exchange(sim, ticket);
    assert.equal(res.status, 200);
    assert.equal(res.body.email, 'operator@demo.tarvel.test');
    assert.equal(res.body.enterprise_id, 'ent-demo');
    assert.equal(res.body.org_id, 'ent-demo');
    assert.equal(typeof res.body.expires_in, 'number');
    assert.equal(decodeClaims(res.body.access_token).username, 'operator');
    const again = await exchange(sim, ticket);
    assert.equal(again.status, 401);
    assert.equal(typeof again.body.message, 'string');
    assert.equal((await exchange(sim, '')).status, 400);
  });

  test('test mailboxes reach every failure reason', async () => {
    const cases = [
      ['not-found@demo.tarvel.test', '0', 'not_found'],
      ['nobody@demo.tarvel.test', '0', 'not_found'],
      ['not-provisioned@demo.tarvel.test', '0', 'not_provisioned'],
      ['left@demo.tarvel.test', '0', 'left'],
      ['enterprise-disabled@demo.tarvel.test', '0', 'enterprise_disabled'],
      ['no-binding@demo.tarvel.test', '0', 'no_binding'],
      ['provider-error@demo.tarvel.test', '0', 'provider_error'],
      ['link-failed@demo.tarvel.test', '0', 'link_failed'],
      ['linked@demo.tarvel.test', '1', 'linked'],
    ];
    for (const [mailbox, ok, reason] of cases) {
      const location = await choose(sim, mailbox);
      assert.equal(location.searchParams.get('ok'), ok, mailbox);
      assert.equal(location.searchParams.get('reason'), reason, mailbox);
      assert.equal(location.searchParams.get('ticket'), null, mailbox);
    }
    const noEmail = await choose(sim, 'no-email@demo.tarvel.test');
    assert.equal(noEmail.searchParams.get('reason'), 'no_email');
    assert.equal(noEmail.searchParams.get('email'), null);
  });

  test('a company without SSO ends at once with no_company', async () => {
    for (const slug of ['acme', 'does-not-exist']) {
      const res = await call(sim, authorizeUrl(sim, { slug }));
      assert.equal(res.status, 302, slug);
      const location = new URL(res.headers.get('location'));
      assert.equal(location.searchParams.get('reason'), 'no_company');
    }
  });

  test("the desktop program's origin gets the result by deep link", async () => {
    const location = await choose(sim, 'member@sso-only.tarvel.test', {
      returnTo: 'tarvel-app://localhost',
      slug: 'sso-only',
      password: DEMO_PASSWORD,
    });
    assert.equal(location.protocol, 'tarvel-buyer-cluster:');
    assert.equal(location.href.split('?')[0], 'tarvel-buyer-cluster://sso/result');
    assert.equal(location.searchParams.get('ok'), '1');
    const res = await exchange(sim, location.searchParams.get('ticket'));
    assert.equal(res.status, 200);
    assert.equal(res.body.org_id, 'ent-sso-only');
  });
});

describe('launcher handoff', () => {
  let sim;
  before(async () => {
    sim = await startSim();
  });
  after(() => sim.stop());

  const mint = (body) => call(sim, '/__sim/launcher-tickets', { method: 'POST', body, raw: true });
  const handoff = (ticket) => call(sim, '/auth/launcher-handoff', { method: 'POST', body: { ticket, productId: 'buyer-cluster' } });

  test('a minted ticket signs in once, with expires_at in milliseconds', async () => {
    const minted = await mint({ company: 'demo', username: 'operator' });
    assert.equal(minted.status, 201);
    assert.match(minted.body.ticket, /^[0-9a-f]{40}$/);
    assert.equal(minted.body.argument, `--handoff=${minted.body.ticket}`);
    const res = await handoff(minted.body.ticket);
    assert.equal(res.status, 200);
    assert.equal(res.body.org_id, 'ent-demo');
    for (const key of ['access_token', 'refresh_token']) assert.equal(typeof res.body[key], 'string');
    assert.ok(res.body.expires_at > Date.now() && res.body.expires_at < Date.now() + 16 * 60 * 1000);
    assert.equal((await handoff(minted.body.ticket)).status, 401);
  });

  test('malformed and unknown tickets are refused', async () => {
    assert.equal((await handoff('abc')).status, 400);
    assert.equal((await handoff('g'.repeat(40))).status, 400);
    assert.equal((await handoff('a'.repeat(40))).status, 401);
    assert.equal((await mint({ company: 'demo', username: 'ghost' })).status, 404);
  });
});
