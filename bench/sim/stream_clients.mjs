// Opens N event streams to tarvel-core-sim at once, holds them for D seconds, then closes
// them and reports how many opened, stayed open, and what they received.
//   node bench/sim/stream_clients.mjs <apiBase> <token> <count> <seconds>
// Loopback only: the address must be 127.0.0.1 or localhost.
import http from 'node:http';

const [apiBase, token, countText = '500', secondsText = '60'] = process.argv.slice(2);
if (!['127.0.0.1', 'localhost', '[::1]'].includes(new URL(apiBase).hostname)) {
  console.error('stream_clients: loopback addresses only');
  process.exit(2);
}
const count = Math.min(Number(countText), 5000);
const seconds = Math.min(Number(secondsText), 600);
const agent = new http.Agent({ keepAlive: false, maxSockets: Infinity });

let opened = 0;
let failed = 0;
let endedEarly = 0;
let events = 0;
let heartbeats = 0;
const requests = [];
let closing = false;

const orgId = JSON.parse(Buffer.from(token.split('.')[1] ?? '', 'base64url').toString('utf8') || '{}').org ?? '';

// Every stream opens with a ticket of its own, asked for with the token (single-use).
async function streamUrl() {
  const res = await fetch(`${apiBase}/buyer/cluster/events/ticket`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'X-Enterprise-Id': orgId },
  });
  if (!res.ok) return null;
  const { ticket } = await res.json();
  return new URL(`${apiBase}/buyer/cluster/events?ticket=${ticket}`);
}

async function open() {
  const url = await streamUrl().catch(() => null);
  if (!url) {
    failed++;
    return;
  }
  await new Promise((resolve) => {
    const req = http.get(url, { agent }, (res) => {
      if (res.statusCode !== 200) {
        failed++;
        res.resume();
        resolve();
        return;
      }
      opened++;
      res.setEncoding('utf8');
      let buffer = '';
      res.on('data', (chunk) => {
        buffer += chunk;
        let cut;
        while ((cut = buffer.indexOf('\n\n')) >= 0) {
          const frame = buffer.slice(0, cut);
          buffer = buffer.slice(cut + 2);
          if (frame.includes('"keepalive":true')) heartbeats++;
          else if (frame.startsWith('event:')) events++;
        }
      });
      res.on('end', () => {
        if (!closing) endedEarly++;
      });
      resolve();
    });
    req.on('error', () => {
      if (!closing) failed++;
      resolve();
    });
    requests.push(req);
  });
}

const started = Date.now();
// Open in batches so the accept queue is not the thing measured.
for (let i = 0; i < count; i += 50) {
  await Promise.all(Array.from({ length: Math.min(50, count - i) }, open));
}
const openMs = Date.now() - started;
await new Promise((r) => setTimeout(r, seconds * 1000));
closing = true;
for (const req of requests) req.destroy();
console.log(
  JSON.stringify({ requested: count, opened, failed, endedEarly, openMs, heldSeconds: seconds, events, heartbeats }),
);
