// Field-type checks for the cluster's JSON answers, as the console reads them.
import assert from 'node:assert/strict';

const checks = {
  string: (v) => typeof v === 'string',
  number: (v) => typeof v === 'number' && Number.isFinite(v),
  integer: (v) => Number.isInteger(v),
  boolean: (v) => typeof v === 'boolean',
  array: (v) => Array.isArray(v),
  object: (v) => v !== null && typeof v === 'object' && !Array.isArray(v),
  time: (v) => typeof v === 'string' && !Number.isNaN(Date.parse(v)),
};

// `shape` maps field names to a type name; a trailing "?" marks a field that may be absent.
export function assertShape(value, shape, where = 'value') {
  assert.ok(checks.object(value), `${where} is not an object: ${JSON.stringify(value)}`);
  for (const [field, declared] of Object.entries(shape)) {
    const optional = declared.endsWith('?');
    const type = optional ? declared.slice(0, -1) : declared;
    if (value[field] === undefined || (optional && value[field] === null)) {
      assert.ok(optional, `${where}.${field} is missing`);
      continue;
    }
    assert.ok(checks[type](value[field]), `${where}.${field} is not ${type}: ${JSON.stringify(value[field])}`);
  }
}

export const TASK = {
  id: 'string',
  buyerTaskId: 'string',
  type: 'string',
  status: 'string',
  attempt: 'integer',
  createdAt: 'time',
  assignedAt: 'time?',
  claimedAt: 'time?',
  startedAt: 'time?',
  completedAt: 'time?',
  leaseExpiresAt: 'time?',
  durationMs: 'integer?',
  failureReason: 'string?',
  fallbackToDesktop: 'boolean?',
  traceId: 'string?',
  marketplace: 'string?',
  buyerAccountId: 'string?',
  accountName: 'string?',
  accountEmail: 'string?',
  nodeId: 'string?',
  nodeName: 'string?',
  nodeRegion: 'string?',
  batchId: 'string?',
  batchName: 'string?',
  chainId: 'string?',
  chainName: 'string?',
  chainStepKey: 'string?',
  targetAsin: 'string?',
  targetUrl: 'string?',
  resultData: 'object?',
  resultSchemaVersion: 'string?',
  resultSizeBytes: 'integer?',
};

export const NODE = {
  id: 'string',
  nodeName: 'string',
  region: 'string',
  engine: 'string',
  agentVersion: 'string?',
  status: 'string',
  admissionReason: 'string?',
  activeTasks: 'integer?',
  lastHeartbeatAt: 'time?',
  createdAt: 'time',
  wsEndpoint: 'string?',
  allowedMarketplaces: 'array?',
  capabilities: 'object?',
};

export const VM = {
  id: 'string',
  name: 'string?',
  ownerType: 'string?',
  status: 'string',
  provisionPhase: 'string?',
  region: 'string',
  publicIpAddress: 'string?',
  createdAt: 'time',
  provider: 'string',
  instanceType: 'string',
  instanceId: 'string',
  node: 'object?',
  sshHint: 'string?',
};
