// Opens N event streams to tarvel-core-sim at once, holds them for D seconds, then closes
// them and reports how many opened, stayed open, and what they received.
//   node bench/sim/stream_clients.mjs <apiBase> <token> <count> <seconds>
// Loopback only: the address must be 127.0.0.1 or localhost.
import http from 'node:http';

const [apiBase, token, countText = '500', secondsText = '60'] = process.argv.slice(2);
const url = new URL(`${apiBase}/buyer/cluster/events?access_token=${encodeURIComponent(token)}`);
if (!['127.0.0.1', 'localhost', '[::1]'].includes(url.hostname)) {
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

function open() {
  return new Promise((resolve) => {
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
