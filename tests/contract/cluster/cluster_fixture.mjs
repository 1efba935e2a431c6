// One simulator per test file, signed in as the demo accounts the cluster tests need.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { call, signIn, startSim } from '../harness.mjs';

export function useCluster({ args = [] } = {}) {
  const ctx = {};
  before(async () => {
    ctx.sim = await startSim({ args, startTimeoutMs: 60000 });
    ctx.admin = await signIn(ctx.sim);
    ctx.operator = await signIn(ctx.sim, { username: 'operator' });
    ctx.get = (path, tokens = ctx.admin) => call(ctx.sim, path, { tokens });
    ctx.send = (method, path, body, tokens = ctx.admin) => call(ctx.sim, path, { method, body, tokens });
  });
  after(async () => {
    await ctx.sim?.stop();
  });
  return ctx;
}

// A refused call answers with the status and a JSON message.
export function assertRefused(res, status) {
  assert.equal(res.status, status, res.text);
  assert.equal(typeof res.body?.message, 'string', `no JSON message in ${res.text}`);
}
