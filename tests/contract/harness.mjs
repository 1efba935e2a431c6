// Starts the real tarvel-core-sim for contract tests and talks to it.
//
//   const sim = await startSim();            // port 0, address read from its first line
//   const tokens = await signIn(sim);        // demo/admin by default
//   const res = await call(sim, '/buyer/cluster/stats/summary', { tokens });
//   await call(sim, '/__sim/faults', { raw: true });   // the control token is added for /__sim
//   await sim.stop();
//
// The binary comes from TARVEL_SIM_BIN (default build/release/bin/tarvel-core-sim).
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const simBinary =
  process.env.TARVEL_SIM_BIN || path.join(repoRoot, 'build/release/bin/tarvel-core-sim');

export const DEMO_PASSWORD = 'tarvel-demo';
export const CONTROL_TOKEN_HEADER = 'X-Tarvel-Control-Token';

// Starts the simulator on a free loopback port. `args` are appended to the defaults
// (--port 0 --seed 1); later flags win. Resolves once it prints its address. The control
// token is the one given with --control-token in `args`, else a fresh one passed in the
// environment (not on the command line, where other users could read it). `launcher` runs
// the binary through another program that ends by executing it (e.g. a shell setting limits).
export async function startSim({ args = [], env = {}, launcher = [], startTimeoutMs = 20000 } = {}) {
  const flagAt = args.lastIndexOf('--control-token');
  const controlToken = flagAt >= 0 ? args[flagAt + 1] : randomBytes(16).toString('hex');
  const command = [...launcher, simBinary, '--port', '0', '--seed', '1', ...args];
  const child = spawn(command[0], command.slice(1), {
    env: { ...process.env, TARVEL_SIM_CONTROL_TOKEN: controlToken, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

  const baseUrl = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`tarvel-core-sim did not report its address in time\n${stdout}\n${stderr}`));
    }, startTimeoutMs);
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const match = /listening on (http:\/\/\S+)/.exec(stdout);
      if (match) {
        clearTimeout(timer);
        resolve(match[1].replace(/\/$/, ''));
      }
    });
    child.once('error', (err) => {
      clearTimeout(timer);
      reject(err);
    });
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`tarvel-core-sim exited early (${code ?? signal})\n${stdout}\n${stderr}`));
    });
  });

  return {
    baseUrl, // e.g. http://127.0.0.1:41234
    apiBase: `${baseUrl}/api/v1`,
    controlToken,
    process: child,
    output: () => ({ stdout, stderr }),
    // SIGTERM and wait; resolves with the exit code and signal.
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      return exited;
    },
  };
}

// Sends one request below /api/v1 (or an absolute path starting with "/__sim" or "/"
// when `raw` is set; requests below "/__sim" carry the control token unless `headers` sets
// the header). JSON bodies are encoded; the answer's body is parsed when it is JSON.
export async function call(sim, pathBelowApi, { method = 'GET', body, tokens, headers = {}, raw = false } = {}) {
  const url = raw ? `${sim.baseUrl}${pathBelowApi}` : `${sim.apiBase}${pathBelowApi}`;
  const given = Object.keys(headers).some((h) => h.toLowerCase() === CONTROL_TOKEN_HEADER.toLowerCase());
  const control = raw && pathBelowApi.startsWith('/__sim/') && !given ? { [CONTROL_TOKEN_HEADER]: sim.controlToken } : {};
  const allHeaders = { ...control, ...(tokens ? authHeaders(tokens) : {}), ...headers };
  const init = { method, headers: allHeaders, redirect: 'manual' };
  if (body !== undefined) {
    init.body = typeof body === 'string' ? body : JSON.stringify(body);
    if (!Object.keys(allHeaders).some((h) => h.toLowerCase() === 'content-type')) {
      allHeaders['Content-Type'] = 'application/json';
    }
  }
  const res = await fetch(url, init);
  const text = await res.text();
  let json;
  try {
    json = text ? JSON.parse(text) : undefined;
  } catch {
    json = undefined;
  }
  return { status: res.status, headers: res.headers, text, body: json };
}

// The headers every authenticated console request carries.
export function authHeaders(tokens) {
  return { Authorization: `Bearer ${tokens.access_token}`, 'X-Enterprise-Id': tokens.org_id };
}

// Password sign-in; resolves with the token response (access_token, org_id, …).
export async function signIn(sim, { company = 'demo', username = 'admin', password = DEMO_PASSWORD } = {}) {
  const res = await call(sim, '/auth/headless-login', {
    method: 'POST',
    body: { companyName: company, username, password, productId: 'buyer-cluster' },
  });
  if (res.status !== 200) throw new Error(`sign-in ${company}/${username} failed: ${res.status} ${res.text}`);
  return res.body;
}

// Decodes the claims of a JWT without checking it.
export function decodeClaims(jwt) {
  const part = jwt.split('.')[1];
  return JSON.parse(Buffer.from(part, 'base64url').toString('utf8'));
}

// Asks for a stream ticket with the access token, as the console does; resolves with the answer.
export function requestStreamTicket(sim, accessToken) {
  let org = '';
  try {
    org = decodeClaims(accessToken).org ?? '';
  } catch {
    // not a token: the server says so
  }
  return call(sim, '/buyer/cluster/events/ticket', {
    method: 'POST',
    headers: { Authorization: `Bearer ${accessToken}`, 'X-Enterprise-Id': org },
  });
}

// Opens the event stream as the access token's owner (by a stream ticket) and collects its
// frames. `next(pred, timeoutMs)` resolves with the first frame ({event, data, comment})
// matching pred. A refused ticket request answers its status and text, with no frames.
export async function openEventStream(sim, accessToken, { headers = {} } = {}) {
  const ticket = await requestStreamTicket(sim, accessToken);
  if (ticket.status !== 200) {
    return {
      status: ticket.status,
      headers: ticket.headers,
      frames: [],
      ended: true,
      next: () => Promise.reject(new Error('event stream ended')),
      close() {},
      text: ticket.text,
    };
  }
  return openEventStreamWithTicket(sim, ticket.body.ticket, { headers });
}

export async function openEventStreamWithTicket(sim, ticket, { headers = {} } = {}) {
  const controller = new AbortController();
  const res = await fetch(`${sim.apiBase}/buyer/cluster/events?ticket=${encodeURIComponent(ticket)}`, {
    headers,
    signal: controller.signal,
  });
  const frames = [];
  const waiters = [];
  let ended = false;
  const deliver = () => {
    for (const waiter of [...waiters]) {
      const frame = frames.find(waiter.pred);
      if (frame) {
        waiters.splice(waiters.indexOf(waiter), 1);
        clearTimeout(waiter.timer);
        waiter.resolve(frame);
      } else if (ended) {
        waiters.splice(waiters.indexOf(waiter), 1);
        clearTimeout(waiter.timer);
        waiter.reject(new Error('event stream ended'));
      }
    }
  };
  if (res.ok && res.body) {
    (async () => {
      const decoder = new TextDecoder();
      let buffer = '';
      try {
        for await (const chunk of res.body) {
          buffer += decoder.decode(chunk, { stream: true });
          let cut;
          while ((cut = buffer.indexOf('\n\n')) >= 0) {
            frames.push(parseFrame(buffer.slice(0, cut)));
            buffer = buffer.slice(cut + 2);
          }
          deliver();
        }
      } catch {
        // aborted or dropped
      }
      ended = true;
      deliver();
    })();
  }
  return {
    status: res.status,
    headers: res.headers,
    frames,
    get ended() {
      return ended;
    },
    next(pred = () => true, timeoutMs = 10000) {
      return new Promise((resolve, reject) => {
        const waiter = { pred, resolve, reject };
        waiter.timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(waiter), 1);
          reject(new Error(`no matching event within ${timeoutMs} ms`));
        }, timeoutMs);
        waiters.push(waiter);
        deliver();
      });
    },
    close() {
      controller.abort();
    },
    text: res.ok ? undefined : await res.text(),
  };
}

function parseFrame(block) {
  const frame = { event: undefined, data: undefined, comment: undefined, raw: block };
  const dataLines = [];
  for (const line of block.split('\n')) {
    if (line.startsWith(':')) frame.comment = (frame.comment ?? '') + line.slice(1).trim();
    else if (line.startsWith('event:')) frame.event = line.slice(6).trim();
    else if (line.startsWith('data:')) dataLines.push(line.slice(5).replace(/^ /, ''));
  }
  if (dataLines.length) {
    const text = dataLines.join('\n');
    try {
      frame.data = JSON.parse(text);
    } catch {
      frame.data = text;
    }
  }
  return frame;
}

// Sends bytes exactly as given (for requests fetch() would refuse or normalise) and resolves
// with the answer's status and text once the server closes; `reset` tells a connection the
// server reset instead of answering.
export function rawRequest(sim, bytes, { timeoutMs = 10000 } = {}) {
  const { hostname, port } = new URL(sim.baseUrl);
  return new Promise((resolve, reject) => {
    const chunks = [];
    const socket = net.connect(Number(port), hostname, () => socket.end(bytes));
    const finish = (reset) => {
      clearTimeout(timer);
      const text = Buffer.concat(chunks).toString('latin1');
      const status = /^HTTP\/1\.[01] (\d{3})/.exec(text);
      resolve({ status: status ? Number(status[1]) : undefined, text, reset });
    };
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no answer within ${timeoutMs} ms`));
    }, timeoutMs);
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('end', () => finish(false));
    socket.on('error', (err) => (err.code === 'ECONNRESET' ? finish(true) : reject(err)));
  });
}
