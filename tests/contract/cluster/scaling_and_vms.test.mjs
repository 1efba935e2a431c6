// Autoscaling configuration, billing, the VM fleet and the platform VM operations.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { assertRefused, useCluster } from './cluster_fixture.mjs';
import { assertShape, VM } from './shape.mjs';

const ctx = useCluster();

describe('autoscaling configuration', () => {
  it('reads the whole record and keeps the fields a save does not send', async () => {
    const res = await ctx.get('/buyer/cluster/autoscale');
    assert.equal(res.status, 200);
    assertShape(res.body, {
      enabled: 'boolean',
      targetDrainMinutes: 'number?',
      scaleUpQueueDepth: 'integer?',
      minNodes: 'integer?',
      maxNodes: 'integer?',
      scaleDownIdleMinutes: 'number?',
      dailyBudgetUsd: 'number',
      monthlyBudgetUsd: 'number',
      warnAtPct: 'number',
      pauseOnOverage: 'boolean',
      alertEmailEnabled: 'boolean',
      alertEmailTo: 'string?',
      alertWebhookEnabled: 'boolean',
      alertWebhookUrl: 'string?',
      preferredRegions: 'array',
    });
    const saved = await ctx.send('PUT', '/buyer/cluster/autoscale', { preferredRegions: ['eu-west-1', 'us-east-1'] });
    assert.equal(saved.status, 200, saved.text);
    const budget = await ctx.send('PUT', '/buyer/cluster/autoscale', {
      dailyBudgetUsd: 20,
      monthlyBudgetUsd: 500,
      warnAtPct: 70,
      pauseOnOverage: false,
    });
    assert.equal(budget.status, 200);
    const now = (await ctx.get('/buyer/cluster/autoscale')).body;
    assert.deepEqual(now, { ...res.body, preferredRegions: ['eu-west-1', 'us-east-1'], dailyBudgetUsd: 20, monthlyBudgetUsd: 500, warnAtPct: 70, pauseOnOverage: false });
    assert.equal((await ctx.get('/buyer/cluster/stats/summary')).body.dailyBudgetUsd, 20);
  });

  it('refuses invalid saves and saves by a read-only operator', async () => {
    assertRefused(await ctx.send('PUT', '/buyer/cluster/autoscale', { minNodes: 9, maxNodes: 3 }), 400);
    assertRefused(await ctx.send('PUT', '/buyer/cluster/autoscale', { targetDrainMinutes: 0 }), 400);
    assertRefused(await ctx.send('PUT', '/buyer/cluster/autoscale', { enabled: false }, ctx.operator), 403);
  });

  it('takes a switched-off channel\'s text unchecked and checks it once the channel is on', async () => {
    const off = { alertEmailEnabled: false, alertEmailTo: 'bad', alertWebhookEnabled: false, alertWebhookUrl: 'bad' };
    assert.equal((await ctx.send('PUT', '/buyer/cluster/autoscale', off)).status, 200);
    assertRefused(await ctx.send('PUT', '/buyer/cluster/autoscale', { alertEmailEnabled: true }), 400);
    assertRefused(await ctx.send('PUT', '/buyer/cluster/autoscale', { ...off, alertWebhookEnabled: true }), 400);
    assert.equal((await ctx.get('/buyer/cluster/autoscale')).body.alertWebhookEnabled, false);
  });

  it('shows the webhook address in full to managers only, to readers as scheme and host', async () => {
    const secret = 'https://bot:pw@hooks.example.com:8443/services/T0/secret-token?sig=abc';
    assert.equal((await ctx.send('PUT', '/buyer/cluster/autoscale', { alertWebhookEnabled: true, alertWebhookUrl: secret })).status, 200);
    const manager = (await ctx.get('/buyer/cluster/autoscale')).body;
    assert.equal(manager.alertWebhookUrl, secret);
    assert.equal(manager.alertWebhookUrlMasked, undefined);
    const reader = await ctx.get('/buyer/cluster/autoscale', ctx.operator);
    assert.equal(reader.status, 200);
    assert.equal(reader.body.alertWebhookUrl, 'https://hooks.example.com:8443');
    assert.equal(reader.body.alertWebhookUrlMasked, true);
    assert.ok(!/secret|sig=|pw/.test(reader.text), reader.text);
    assert.deepEqual({ ...reader.body, alertWebhookUrl: secret, alertWebhookUrlMasked: undefined }, { ...manager, alertWebhookUrlMasked: undefined });
  });

  it('answers 30 days of billing', async () => {
    const res = await ctx.get('/buyer/cluster/billing/30d');
    assert.equal(res.status, 200);
    assertShape(res.body, { series: 'array', totalCostUsd: 'number', ratePerNodeHour: 'number' });
    assert.equal(res.body.series.length, 30);
    for (const day of res.body.series) {
      assertShape(day, { date: 'string', costUsd: 'number' });
      assert.match(day.date, /^\d{4}-\d{2}-\d{2}$/);
    }
    const sum = res.body.series.reduce((s, d) => s + d.costUsd, 0);
    assert.ok(Math.abs(sum - res.body.totalCostUsd) < 0.05);
  });
});

describe('VM fleet', () => {
  it('lists VM records, one VM and the cloud accounts without secrets', async () => {
    const fleet = await ctx.get('/buyer/cluster/vm-fleet');
    assert.equal(fleet.status, 200);
    assert.ok(Array.isArray(fleet.body));
    for (const vm of fleet.body) assertShape(vm, VM, `vm ${vm.id}`);
    const one = await ctx.get(`/buyer/cluster/vm-fleet/${encodeURIComponent(fleet.body[0].id)}`);
    assertShape(one.body, VM);
    assertRefused(await ctx.get('/buyer/cluster/vm-fleet/vm-none'), 404);

    const creds = await ctx.get('/buyer/cluster/cloud-credentials');
    assert.equal(creds.status, 200);
    for (const c of creds.body) {
      assertShape(c, { id: 'string', name: 'string', provider: 'string', isDefault: 'boolean', region: 'string?' });
      assert.ok(!/secret/i.test(JSON.stringify(c)));
    }
  });

  it('previews pool sizing with its source', async () => {
    const table = await ctx.get('/buyer/cluster/vm-fleet/spec-limits?provider=aws&instanceType=t3.large');
    assert.equal(table.status, 200);
    assertShape(table.body, {
      source: 'string',
      max: 'integer',
      min: 'integer',
      targetIdle: 'integer',
      idleReapMs: 'integer',
      vcpu: 'integer?',
      memGb: 'number?',
      note: 'string?',
    });
    assert.equal(table.body.source, 'table');
    const guess = await ctx.get('/buyer/cluster/vm-fleet/spec-limits?provider=aws&instanceType=z9.weird');
    assert.notEqual(guess.body.source, 'table');
    assertRefused(await ctx.get('/buyer/cluster/vm-fleet/spec-limits?provider=nimbus&instanceType=x'), 400);
  });

  it('orders machines that then move through their phases', async () => {
    const before = (await ctx.get('/buyer/cluster/vm-fleet')).body.length;
    const res = await ctx.send('POST', '/buyer/cluster/vm-fleet', {
      credentialId: 'cred-mock',
      region: 'mock-region',
      count: 2,
    });
    assert.equal(res.status, 201, res.text);
    assert.equal(res.body.count, 2);
    const fleet = (await ctx.get('/buyer/cluster/vm-fleet')).body;
    assert.equal(fleet.length, before + 2);
    assert.ok(fleet.filter((vm) => vm.provisionPhase === 'creating').length >= 2);
    assertRefused(await ctx.send('POST', '/buyer/cluster/vm-fleet', { credentialId: 'cred-mock', region: 'x', count: 21 }), 400);
    assertRefused(await ctx.send('POST', '/buyer/cluster/vm-fleet', { credentialId: 'cred-none', region: 'x', count: 1 }), 400);
    assertRefused(await ctx.send('POST', '/buyer/cluster/vm-fleet', { credentialId: 'cred-mock', region: 'x', count: 1 }, ctx.operator), 403);
  });

  it('enrols running machines, one or several, and terminates cluster-node machines', async () => {
    const fleet = (await ctx.get('/buyer/cluster/vm-fleet')).body;
    const enrollable = fleet.filter((vm) => ['running', 'active'].includes(vm.status) && vm.ownerType !== 'cluster-node');
    assert.ok(enrollable.length >= 2);
    const single = await ctx.send('POST', `/buyer/cluster/vm-fleet/${enrollable[0].id}/enroll`);
    assert.equal(single.status, 200, single.text);
    assert.equal(typeof single.body.message, 'string');
    const bulk = await ctx.send('POST', '/buyer/cluster/vm-fleet/enroll-bulk', { ids: [enrollable[1].id, enrollable[0].id] });
    assert.equal(bulk.status, 200);
    assertShape(bulk.body, { enrolled: 'integer', failed: 'array' });
    assert.equal(bulk.body.enrolled, 1);
    assert.equal(bulk.body.failed.length, 1);
    assert.equal(typeof bulk.body.failed[0].error, 'string');
    assertRefused(await ctx.send('POST', '/buyer/cluster/vm-fleet/enroll-bulk', { ids: 'nope' }), 400);

    const node = fleet.find((vm) => vm.ownerType === 'cluster-node' && vm.status === 'running');
    const gone = await ctx.send('DELETE', `/buyer/cluster/vm-fleet/${node.id}`);
    assert.equal(gone.status, 200, gone.text);
    const after = (await ctx.get(`/buyer/cluster/vm-fleet/${node.id}`)).body;
    assert.equal(after.status, 'terminated');
    // The termination reaches the operator as a notification without anyone asking.
    let announced;
    for (let i = 0; i < 50 && !announced; i++) {
      const { data } = (await ctx.get('/notifications?type=vm_event&limit=100')).body;
      announced = data.find((n) => n.body.includes(node.name));
      if (!announced) await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(announced, 'no vm_event notification for the terminated machine');
    const user = fleet.find((vm) => vm.ownerType === 'user' && vm.status === 'stopped');
    assertRefused(await ctx.send('DELETE', `/buyer/cluster/vm-fleet/${user.id}`), 409);
  });
});

describe('VM operations', () => {
  it('lists machines across organisations for a platform admin', async () => {
    const res = await ctx.get('/platform/vm-ops/vms');
    assert.equal(res.status, 200);
    assert.equal(res.body.scope, 'platform');
    for (const vm of res.body.vms) {
      assertShape(vm, {
        id: 'string',
        enterpriseId: 'string',
        enterpriseName: 'string?',
        provider: 'string',
        region: 'string',
        publicIp: 'string?',
        eipIp: 'string?',
        proxyDomain: 'string?',
        status: 'string',
        hasLoginPassword: 'boolean',
      });
    }
    assert.ok(new Set(res.body.vms.map((vm) => vm.enterpriseId)).size >= 2);
  });

  it('refuses callers without the VM operations scope', async () => {
    assertRefused(await ctx.get('/platform/vm-ops/vms', ctx.operator), 403);
    assertRefused(await ctx.get('/platform/vm-ops/local-cert', ctx.operator), 403);
    assertRefused(await ctx.send('POST', '/platform/vm-ops/rotate-certs', {}, ctx.operator), 403);
  });

  it('reports the local certificate and checks and refreshes one machine', async () => {
    const cert = await ctx.get('/platform/vm-ops/local-cert');
    assert.equal(cert.status, 200);
    assertShape(cert.body, {
      exists: 'boolean',
      daysUntilExpiry: 'integer?',
      subject: 'string',
      notAfter: 'string',
      issuer: 'string',
      warning: 'string?',
    });
    assert.ok(cert.body.subject.startsWith('CN='));
    const { vms } = (await ctx.get('/platform/vm-ops/vms')).body;
    const target = vms.find((vm) => vm.hasLoginPassword && vm.publicIp && vm.status === 'running');
    const health = await ctx.get(`/platform/vm-ops/vms/${target.id}/health`);
    assert.equal(health.status, 200);
    assertShape(health.body, { checkError: 'string?', certDaysLeft: 'integer?', certNotAfter: 'string?' });
    const refresh = await ctx.send('POST', `/platform/vm-ops/vms/${target.id}/refresh-cert`, {});
    assert.equal(refresh.status, 200);
    assertShape(refresh.body, { success: 'boolean', errorMessage: 'string?', stderr: 'string?' });
    assert.equal(refresh.body.success, true);
    const after = (await ctx.get(`/platform/vm-ops/vms/${target.id}/health`)).body;
    assert.equal(after.certDaysLeft, cert.body.daysUntilExpiry);

    const rotation = await ctx.send('POST', '/platform/vm-ops/rotate-certs?scope=platform', {});
    assert.equal(rotation.status, 200);
    assert.ok(Array.isArray(rotation.body.success) && Array.isArray(rotation.body.failed));
    assert.ok(rotation.body.success.length > 0);
  });

  it('deletes only the records of destroyed machines', async () => {
    const { vms } = (await ctx.get('/platform/vm-ops/vms')).body;
    const deleted = vms.find((vm) => vm.status === 'deleted');
    const running = vms.find((vm) => vm.status === 'running');
    assertRefused(await ctx.send('DELETE', `/platform/vm-ops/vms/${encodeURIComponent(running.id)}/record`), 409);
    const res = await ctx.send('DELETE', `/platform/vm-ops/vms/${encodeURIComponent(deleted.id)}/record`);
    assert.equal(res.status, 204);
    const again = (await ctx.get('/platform/vm-ops/vms')).body.vms;
    assert.ok(!again.some((vm) => vm.id === deleted.id));
  });
});
