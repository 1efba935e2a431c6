// Who may operate VMs (the VM-operations scope or the platform administrator) and who may read
// and change the browser-binaries manifest, which every organisation's nodes download from:
// reading as for VM operations, changing only as the platform administrator. Everyone else is
// refused with 403 and a message to show.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { startSim, call, signIn } from './harness.mjs';

const PASSWORD = 'scope-test-password';
const account = (username, scopes) => ({ username, password: PASSWORD, scopes: [...scopes, 'launcher:buyer-cluster:read'] });

let sim;
let dir;
const tokens = {};

before(async () => {
  dir = await fs.mkdtemp(path.join(os.tmpdir(), 'sim-scopes-'));
  const file = path.join(dir, 'accounts.json');
  await fs.writeFile(
    file,
    JSON.stringify({
      companies: [
        {
          slug: 'demo',
          orgId: 'ent-demo',
          accounts: [
            account('vmops', ['shared:vm-ops:manage']),
            account('padmin', ['platform:admin']),
            account('manager', ['buyer:cluster:read', 'buyer:cluster:manage']),
          ],
        },
        { slug: 'acme', orgId: 'ent-acme', accounts: [account('other', ['buyer:cluster:read'])] },
      ],
    }),
  );
  sim = await startSim({ args: ['--accounts', file], startTimeoutMs: 60000 });
  for (const name of ['vmops', 'padmin', 'manager']) tokens[name] = await signIn(sim, { username: name, password: PASSWORD });
});
after(async () => {
  await sim?.stop();
  await fs.rm(dir, { recursive: true, force: true });
});

const as = (who, method, p, body) => call(sim, p, { method, body, tokens: tokens[who] });

function assertRefused(res, what) {
  assert.equal(res.status, 403, `${what}: ${res.status} ${res.text}`);
  assert.ok(typeof res.body?.message === 'string' && res.body.message.length > 0, `${what}: no message in ${res.text}`);
}

describe('VM operations', () => {
  test('every operation refuses an account without the VM-operations scope', async () => {
    const { vms } = (await as('vmops', 'GET', '/platform/vm-ops/vms')).body;
    const id = encodeURIComponent(vms[0].id);
    const operations = [
      ['GET', '/platform/vm-ops/vms'],
      ['GET', '/platform/vm-ops/local-cert'],
      ['GET', `/platform/vm-ops/vms/${id}/health`],
      ['POST', `/platform/vm-ops/vms/${id}/refresh-cert`, {}],
      ['POST', '/platform/vm-ops/rotate-certs', {}],
      ['POST', '/platform/vm-ops/rotate-certs?scope=platform', {}],
      ['DELETE', `/platform/vm-ops/vms/${id}/record`],
    ];
    for (const [method, p, body] of operations) assertRefused(await as('manager', method, p, body), `${method} ${p}`);
    assert.ok((await as('vmops', 'GET', '/platform/vm-ops/vms')).body.vms.some((vm) => vm.id === vms[0].id), 'nothing was deleted');
  });

  test('the VM-operations scope alone reaches its own organisation, not the platform', async () => {
    const list = (await as('vmops', 'GET', '/platform/vm-ops/vms')).body;
    assert.equal(list.scope, 'enterprise');
    assert.deepEqual(new Set(list.vms.map((vm) => vm.enterpriseId)), new Set(['ent-demo']));
    assert.equal((await as('vmops', 'POST', '/platform/vm-ops/rotate-certs', {})).status, 200);
    assertRefused(await as('vmops', 'POST', '/platform/vm-ops/rotate-certs?scope=platform', {}), 'platform-wide rotation');

    const platform = (await as('padmin', 'GET', '/platform/vm-ops/vms')).body;
    assert.equal(platform.scope, 'platform');
    assert.ok(platform.vms.some((vm) => vm.enterpriseId === 'ent-acme'));
    const foreign = platform.vms.find((vm) => vm.enterpriseId === 'ent-acme');
    assert.equal((await as('vmops', 'GET', `/platform/vm-ops/vms/${foreign.id}/health`)).status, 404, "another organisation's VM");
  });
});

describe('browser binaries', () => {
  const fresh = (version) => ({
    kind: 'lightpanda',
    platform: 'mac_intel',
    version,
    downloadUrl: `https://cdn.example.test/lp-${version}.zip`,
    sha256: 'd'.repeat(64),
  });

  test('an organisation\'s VM operators may read the manifest but only the platform administrator changes it', async () => {
    assert.equal((await as('padmin', 'POST', '/platform/browser-binaries', fresh('0.9.0'))).status, 201);
    assert.equal((await as('padmin', 'POST', '/platform/browser-binaries', fresh('0.9.1'))).status, 201);
    const history = (await as('vmops', 'GET', '/platform/browser-binaries/lightpanda/mac_intel/history')).body;
    assert.equal(history.length, 2);
    const older = history.find((h) => !h.isCurrent);
    assert.equal((await as('vmops', 'GET', '/platform/browser-binaries')).status, 200);

    const changes = [
      ['POST', '/platform/browser-binaries', fresh('0.9.2')],
      ['PATCH', '/platform/browser-binaries/lightpanda/mac_intel', { downloadUrl: 'https://evil.example.test/x.zip', sha256: 'e'.repeat(64) }],
      ['POST', `/platform/browser-binaries/lightpanda/mac_intel/rollback/${older.id}`],
    ];
    const reads = [['GET', '/platform/browser-binaries'], ['GET', '/platform/browser-binaries/lightpanda/mac_intel/history']];
    for (const [method, p, body] of changes) assertRefused(await as('vmops', method, p, body), `vmops ${method} ${p}`);
    for (const [method, p, body] of [...reads, ...changes]) assertRefused(await as('manager', method, p, body), `manager ${method} ${p}`);

    const current = (await as('vmops', 'GET', '/platform/browser-binaries')).body.find(
      (e) => e.kind === 'lightpanda' && e.platform === 'mac_intel',
    );
    assert.equal(current.version, '0.9.1');
    assert.equal(current.downloadUrl, 'https://cdn.example.test/lp-0.9.1.zip');
    assert.equal((await as('padmin', 'POST', `/platform/browser-binaries/lightpanda/mac_intel/rollback/${older.id}`)).status, 200);
  });
});
