// Notifications, notification preferences and the browser-binaries manifest.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSim, call, signIn } from './harness.mjs';

const publish = (sim, orgId, type, data) =>
  call(sim, '/__sim/events', { method: 'POST', raw: true, body: { orgId, type, data } });

describe('notifications', () => {
  let sim;
  let tokens;
  before(async () => {
    sim = await startSim({ args: ['--scenario', 'empty'] });
    tokens = await signIn(sim);
  });
  after(() => sim.stop());

  const list = (query = '') => call(sim, `/notifications${query}`, { tokens });
  const unread = async () => (await call(sim, '/notifications/unread-count', { tokens })).body.count;

  test('cluster happenings become notifications of all four types', async () => {
    assert.deepEqual((await list()).body.data, []);
    await publish(sim, 'ent-demo', 'task.completed', { taskId: 't-1' });
    await publish(sim, 'ent-demo', 'task.failed', { taskId: 't-2', category: 'account_risk' });
    await publish(sim, 'ent-demo', 'vm.created', { vmId: 'vm-7' });
    await publish(sim, 'ent-demo', 'budget.alert', { message: '今日消耗已达 90%' });
    await publish(sim, 'ent-acme', 'vm.created', { vmId: 'vm-acme' });
    const res = await list('?limit=100');
    assert.equal(res.status, 200);
    const data = res.body.data;
    assert.deepEqual(new Set(data.map((n) => n.type)), new Set(['task_completed', 'risk_alert', 'vm_event', 'system']));
    for (const n of data) {
      assert.equal(typeof n.id, 'string');
      assert.equal(typeof n.title, 'string');
      assert.equal(typeof n.body, 'string');
      assert.equal(n.isRead, false);
      assert.ok(!Number.isNaN(Date.parse(n.createdAt)));
    }
    assert.ok(!data.some((n) => n.body.includes('vm-acme')), 'other organisation');
    assert.equal(await unread(), 4);
  });

  test('filters, mark read, mark all read, delete', async () => {
    const vm = await list('?type=vm_event&unread=true&limit=100');
    assert.equal(vm.body.data.length, 1);
    const id = vm.body.data[0].id;
    assert.equal((await call(sim, `/notifications/${id}/read`, { method: 'PATCH', tokens, body: {} })).status, 200);
    assert.equal(await unread(), 3);
    assert.equal((await list('?type=vm_event&unread=true')).body.data.length, 0);
    assert.equal((await list('?type=vm_event')).body.data[0].isRead, true);
    assert.equal((await call(sim, '/notifications/read-all', { method: 'POST', tokens, body: {} })).status, 200);
    assert.equal(await unread(), 0);
    assert.equal((await call(sim, `/notifications/${id}`, { method: 'DELETE', tokens })).status, 204);
    assert.equal((await call(sim, `/notifications/${id}`, { method: 'DELETE', tokens })).status, 404);
    assert.equal((await call(sim, '/notifications/nope/read', { method: 'PATCH', tokens, body: {} })).status, 404);
    assert.equal((await list('?limit=100')).body.data.length, 3);
  });

  test('a member without cluster read scope gets none of the cluster notifications', async () => {
    const outsider = await signIn(sim, { username: 'outsider' });
    const theirs = async () => (await call(sim, '/notifications?limit=100', { tokens: outsider })).body.data;
    const before = await theirs();
    await publish(sim, 'ent-demo', 'vm.created', { vmId: 'vm-secret' });
    await publish(sim, 'ent-demo', 'task.failed', { taskId: 't-secret', category: 'account_risk' });
    await publish(sim, 'ent-demo', 'node.offline', { nodeId: 'node-secret' });
    await publish(sim, 'ent-demo', 'credential.expiring', { message: 'API 凭证 7 天后到期' });
    const after = await theirs();
    assert.ok(!after.some((n) => /secret/.test(n.body)), JSON.stringify(after));
    assert.equal(after.length, before.length + 1, 'their own account matters still arrive');
    assert.equal((await call(sim, '/notifications/unread-count', { tokens: outsider })).body.count, after.filter((n) => !n.isRead).length);
    assert.ok((await list('?limit=100')).body.data.some((n) => n.body.includes('vm-secret')), 'the administrator gets it');
  });

  test("one user's notifications are not another's to change", async () => {
    const operator = await signIn(sim, { username: 'operator' });
    const mine = (await list('?limit=1')).body.data[0];
    assert.equal((await call(sim, `/notifications/${mine.id}`, { method: 'DELETE', tokens: operator })).status, 404);
    assert.ok((await list('?limit=100')).body.data.some((n) => n.id === mine.id));
  });

  test('preferences keep unknown keys and gate the notifications they name', async () => {
    assert.deepEqual((await call(sim, '/users/me/notifications', { tokens })).body, {});
    const saved = await call(sim, '/users/me/notifications', {
      method: 'PATCH',
      tokens,
      body: { vm_created: false, budget_alert: true, proxy_expiring: false },
    });
    assert.equal(saved.status, 200);
    assert.deepEqual(saved.body, { vm_created: false, budget_alert: true, proxy_expiring: false });
    const again = await call(sim, '/users/me/notifications', { method: 'PATCH', tokens, body: { budget_alert: false } });
    assert.deepEqual(again.body, { vm_created: false, budget_alert: false, proxy_expiring: false });
    assert.deepEqual((await call(sim, '/users/me/notifications', { tokens })).body, again.body);
    for (const body of [{ vm_created: 'no' }, [true], 'x']) {
      assert.equal((await call(sim, '/users/me/notifications', { method: 'PATCH', tokens, body: JSON.stringify(body) })).status, 400);
    }
    const before = (await list('?type=vm_event&limit=100')).body.data.length;
    await publish(sim, 'ent-demo', 'vm.created', { vmId: 'vm-8' });
    await publish(sim, 'ent-demo', 'vm.provision-failed', { vmId: 'vm-9' });
    const after = (await list('?type=vm_event&limit=100')).body.data;
    assert.equal(after.length, before + 1, 'vm_created switched off');
    assert.match(after[0].body, /vm-9/);
    const operator = await signIn(sim, { username: 'operator' });
    const theirs = await call(sim, '/notifications?type=vm_event&limit=100', { tokens: operator });
    assert.ok(theirs.body.data.some((n) => n.body.includes('vm-8')), 'other users keep their own switches');
  });
});

describe('browser binaries', () => {
  let sim;
  let tokens;
  before(async () => {
    sim = await startSim();
    tokens = await signIn(sim);
  });
  after(() => sim.stop());

  const bin = (p, opts = {}) => call(sim, `/platform/browser-binaries${p}`, { tokens, ...opts });

  test('the manifest lists one current entry per kind and platform, each with its digest', async () => {
    const res = await bin('');
    assert.equal(res.status, 200);
    assert.ok(res.body.length > 0);
    const seen = new Set();
    for (const e of res.body) {
      for (const key of ['kind', 'platform', 'version', 'downloadUrl', 'updatedAt']) assert.equal(typeof e[key], 'string', key);
      assert.match(e.sha256, /^[0-9a-f]{64}$/);
      assert.ok(e.sizeBytes === null || Number.isInteger(e.sizeBytes));
      const key = `${e.kind}/${e.platform}`;
      assert.ok(!seen.has(key), key);
      seen.add(key);
    }
  });

  test('publish, refuse a duplicate, correct, history and rollback', async () => {
    const publish = (body) => bin('', { method: 'POST', body });
    const fresh = { kind: 'lightpanda', platform: 'mac_arm', version: '0.4.0', downloadUrl: 'https://cdn.example.test/lp.zip', archiveType: 'zip', sha256: 'b'.repeat(64) };
    const first = await publish(fresh);
    assert.equal(first.status, 201);
    const second = await publish({ ...fresh, version: '0.5.0', sha256: 'A'.repeat(64), sizeBytes: 1024 });
    assert.equal(second.body.sha256, 'a'.repeat(64));
    const duplicate = await publish(fresh);
    assert.equal(duplicate.status, 409);
    assert.match(duplicate.body.message, /0\.4\.0/);
    const current = (await bin('')).body.filter((e) => e.kind === 'lightpanda' && e.platform === 'mac_arm');
    assert.deepEqual(current.map((e) => e.version), ['0.5.0']);

    const corrected = await bin('/lightpanda/mac_arm', { method: 'PATCH', body: { downloadUrl: 'https://mirror.example.test/lp.zip', notes: 'mirror' } });
    assert.equal(corrected.status, 200);
    assert.equal(corrected.body.version, '0.5.0');
    assert.equal(corrected.body.downloadUrl, 'https://mirror.example.test/lp.zip');
    assert.equal(corrected.body.sizeBytes, 1024, 'fields not sent stay');

    const history = await bin('/lightpanda/mac_arm/history');
    assert.deepEqual(history.body.map((h) => [h.version, h.isCurrent]), [['0.5.0', true], ['0.4.0', false]]);
    for (const h of history.body) assert.equal(typeof h.id, 'string');
    const old = history.body[1];
    assert.equal((await bin(`/lightpanda/mac_arm/rollback/${old.id}`, { method: 'POST' })).status, 200);
    const after = (await bin('/lightpanda/mac_arm/history')).body;
    assert.deepEqual(after.map((h) => [h.version, h.isCurrent]), [['0.5.0', false], ['0.4.0', true]]);
    assert.equal((await bin(`/lightpanda/mac_arm/rollback/${old.id}`, { method: 'POST' })).status, 409);
    assert.equal((await bin('/lightpanda/win/rollback/' + old.id, { method: 'POST' })).status, 404);
  });

  test('invalid input is refused with a message', async () => {
    const valid = { kind: 'lightpanda', platform: 'win', version: '1', downloadUrl: 'https://x.test/a.zip', sha256: 'c'.repeat(64) };
    const cases = [
      { kind: 'chrome' },
      { platform: 'amiga' },
      { version: '  ' },
      { downloadUrl: 'cdn/x.zip' },
      { sha256: 'abc' },
      { sha256: undefined },
      { sha256: undefined, downloadUrl: 'http://x.test/a.zip' },
      { sha256: null },
      { sizeBytes: -1 },
      { archiveType: 'rar' },
    ];
    for (const change of cases) {
      const body = { ...valid, ...change };
      const res = await bin('', { method: 'POST', body });
      assert.equal(res.status, 400, JSON.stringify(body));
      assert.equal(typeof res.body.message, 'string');
    }
    assert.equal((await bin('/lightpanda/win/history')).body.length, 0, 'nothing was published');
    assert.equal((await bin('/tarvel_browser/win', { method: 'PATCH', body: { downloadUrl: 'http://x.test/b.zip', sha256: null } })).status, 400);
    assert.equal((await bin('/lightpanda/mac_intel', { method: 'PATCH', body: { downloadUrl: 'https://x.test/a.zip' } })).status, 404);
    assert.equal((await bin('/tarvel_browser/win', { method: 'PATCH', body: { downloadUrl: '' } })).status, 400);
    assert.equal((await bin('/chrome/win/history')).status, 400);
  });

  test('needs the platform operations scope', async () => {
    const operator = await signIn(sim, { username: 'operator' });
    const res = await call(sim, '/platform/browser-binaries', { tokens: operator });
    assert.equal(res.status, 403);
    assert.equal(typeof res.body.message, 'string');
  });
});
