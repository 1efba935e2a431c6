// Summary, task queue, retry and cancel, dispatch decisions, artifacts and their downloads.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { call, openEventStream } from '../harness.mjs';
import { assertRefused, useCluster } from './cluster_fixture.mjs';
import { assertShape, TASK } from './shape.mjs';

const ctx = useCluster();

describe('cluster summary', () => {
  it('answers with the figures and lists the dashboard reads', async () => {
    const res = await ctx.get('/buyer/cluster/stats/summary');
    assert.equal(res.status, 200);
    assertShape(res.body, {
      onlineNodes: 'integer',
      totalNodes: 'integer',
      queueDepth: 'integer',
      todayCostUsd: 'number',
      dailyBudgetUsd: 'number',
      todayCompleted: 'integer',
      todayFailed: 'integer',
      todayFallback: 'integer',
      trend: 'array',
      taskTypeBreakdown: 'array',
      recentAlerts: 'array',
    });
    assert.equal(res.body.trend.length, 24);
    for (const point of res.body.trend) {
      assertShape(point, { hour: 'string', completed: 'integer', failed: 'integer', fallback: 'integer' });
    }
    for (const type of res.body.taskTypeBreakdown) assertShape(type, { type: 'string', count: 'integer' });
    for (const alert of res.body.recentAlerts) {
      assertShape(alert, { id: 'string', level: 'string', message: 'string', at: 'string', link: 'string?' });
    }
    assert.ok(res.body.onlineNodes > 0 && res.body.onlineNodes <= res.body.totalNodes);
  });

  it('refuses callers without a token or without the read scope', async () => {
    assert.equal((await call(ctx.sim, '/buyer/cluster/stats/summary')).status, 401);
    const outsider = await ctx.get('/buyer/cluster/stats/summary', { ...ctx.admin, access_token: 'x.y.z' });
    assert.equal(outsider.status, 401);
  });
});

describe('task queue', () => {
  it('lists task records newest first, filtered by status and capped by limit', async () => {
    const res = await ctx.get('/buyer/cluster/tasks?status=failed&limit=20');
    assert.equal(res.status, 200);
    assert.equal(res.body.tasks.length, 20);
    let previous = Infinity;
    for (const task of res.body.tasks) {
      assertShape(task, TASK, `task ${task.id}`);
      assert.equal(task.status, 'failed');
      const at = Date.parse(task.createdAt);
      assert.ok(at <= previous);
      previous = at;
    }
    const running = await ctx.get('/buyer/cluster/tasks?status=running,dispatched&limit=200');
    for (const task of running.body.tasks) assert.ok(['running', 'dispatched'].includes(task.status));
    const counts = await ctx.get('/buyer/cluster/tasks?limit=500');
    assert.equal(counts.body.tasks.length, 500);
  });

  it('refuses an unknown status or a bad limit', async () => {
    assertRefused(await ctx.get('/buyer/cluster/tasks?status=exploded'), 400);
    assertRefused(await ctx.get('/buyer/cluster/tasks?limit=0'), 400);
  });

  it('dispatches a failed task again and cancels a pending one; the next read shows it', async () => {
    const [failed] = (await ctx.get('/buyer/cluster/tasks?status=failed&limit=1')).body.tasks;
    const retried = await ctx.send('POST', `/buyer/cluster/tasks/${encodeURIComponent(failed.id)}/retry`);
    assert.equal(retried.status, 200, retried.text);
    assert.equal(retried.body.attempt, failed.attempt + 1);
    const after = (await ctx.get('/buyer/cluster/tasks?limit=500')).body.tasks.find((t) => t.id === failed.id);
    assert.ok(after, 'the retried task is still listed');
    assert.notEqual(after.status, 'failed');

    assertRefused(await ctx.send('POST', `/buyer/cluster/tasks/${failed.id}/retry`), 409);
    const cancelled = await ctx.send('POST', `/buyer/cluster/tasks/${failed.id}/cancel`);
    if (cancelled.status === 200) assert.equal(cancelled.body.status, 'cancelled');
    else assertRefused(cancelled, 409); // it may have finished meanwhile
    assertRefused(await ctx.send('POST', '/buyer/cluster/tasks/ct-none/retry'), 404);
  });

  it('refuses retry and cancel to a read-only operator', async () => {
    const [failed] = (await ctx.get('/buyer/cluster/tasks?status=failed&limit=1', ctx.operator)).body.tasks;
    assertRefused(await ctx.send('POST', `/buyer/cluster/tasks/${failed.id}/retry`, undefined, ctx.operator), 403);
    assertRefused(await ctx.send('POST', `/buyer/cluster/tasks/${failed.id}/cancel`, undefined, ctx.operator), 403);
  });
});

describe('dispatch decisions', () => {
  it('records candidates, factors and the weight snapshot under the business task id', async () => {
    const [task] = (await ctx.get('/buyer/cluster/tasks?status=completed&limit=1')).body.tasks;
    const res = await ctx.get(`/buyer/cluster/tasks/${encodeURIComponent(task.buyerTaskId)}/decision`);
    assert.equal(res.status, 200);
    assert.ok(res.body.decisions.length >= 1);
    const [latest] = res.body.decisions;
    assertShape(latest, {
      id: 'string',
      pickedNodeId: 'string?',
      pickReason: 'string',
      decidedAt: 'time',
      candidates: 'array',
      weightsSnapshot: 'object',
    });
    assert.equal(latest.pickedNodeId, task.nodeId);
    assert.equal(latest.candidates.filter((c) => c.picked).length, 1);
    for (const c of latest.candidates) {
      assertShape(c, { node_id: 'string', score: 'number', picked: 'boolean', factors: 'object' });
      assertShape(c.factors, { load: 'number', success: 'number', latency: 'number', risk: 'number', affinity: 'number?' });
    }
    assertShape(latest.weightsSnapshot, {
      load: 'number',
      success: 'number',
      latency: 'number',
      risk: 'number',
      affinity_bonus: 'number',
    });
    const none = await ctx.get('/buyer/cluster/tasks/bt-archived/decision');
    assert.deepEqual(none.body, { decisions: [] });
  });
});

describe('artifacts', () => {
  it('lists a failed task\'s artifacts and serves committed ones at their signed address', async () => {
    const [failed] = (await ctx.get('/buyer/cluster/tasks?status=failed&limit=50')).body.tasks.filter(
      (t) => t.startedAt,
    );
    const res = await ctx.get(`/buyer/cluster/tasks/${encodeURIComponent(failed.id)}/artifacts`);
    assert.equal(res.status, 200);
    const kinds = res.body.artifacts.map((a) => a.kind);
    assert.deepEqual(kinds.sort(), ['debug-bundle', 'har', 'screenshot']);
    for (const a of res.body.artifacts) {
      assertShape(a, {
        id: 'string',
        kind: 'string',
        stepKey: 'string?',
        sizeBytes: 'integer',
        sha256: 'string',
        expiresAt: 'time?',
        status: 'string',
        downloadUrl: 'string?',
      });
    }
    const shot = res.body.artifacts.find((a) => a.kind === 'screenshot');
    const download = await fetch(shot.downloadUrl); // no token: the browser opens it in a new window
    assert.equal(download.status, 200);
    assert.equal(download.headers.get('content-type'), 'image/png');
    const bytes = Buffer.from(await download.arrayBuffer());
    assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
    assert.equal(bytes.length, shot.sizeBytes);
    const { createHash } = await import('node:crypto');
    assert.equal(createHash('sha256').update(bytes).digest('hex'), shot.sha256);

    const forged = shot.downloadUrl.replace(/.$/, (c) => (c === '0' ? '1' : '0'));
    assert.equal((await fetch(forged)).status, 404);
    assertRefused(await ctx.get('/buyer/cluster/tasks/ct-none/artifacts'), 404);
  });
});

describe('live events', () => {
  it('publishes task events of the caller\'s organisation on the event stream', async () => {
    const stream = await openEventStream(ctx.sim, ctx.admin.access_token);
    try {
      assert.equal(stream.status, 200);
      await call(ctx.sim, '/__sim/cluster', { method: 'POST', raw: true, body: { eventRate: 40 } });
      const frame = await stream.next((f) => ['task.dispatched', 'task.completed', 'task.failed'].includes(f.event), 20000);
      assertShape(frame.data, { taskId: 'string', type: 'string', status: 'string' });
    } finally {
      stream.close();
      await call(ctx.sim, '/__sim/cluster', { method: 'POST', raw: true, body: { eventRate: 1.2 } });
    }
  });
});
