// A small W3C WebDriver client for WebKitWebDriver, enough to drive the desktop program's window.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import net from 'node:net';

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function waitFor(what, probe, timeoutMs = 15000, stepMs = 100) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await new Promise((resolve) => setTimeout(resolve, stepMs));
  }
}

export class WebDriverSession {
  // The program accepts a driver only when started with --automation.
  static async start({ binary, args = ['--automation'], env }) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let driverLog = '';
    driver.stderr.on('data', (chunk) => (driverLog += chunk));
    const base = `http://127.0.0.1:${port}`;
    await waitFor('WebKitWebDriver', async () => (await fetch(`${base}/status`)).ok, 10000);
    const created = await request(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } },
      },
    });
    return new WebDriverSession(driver, base, created.sessionId, () => driverLog);
  }

  constructor(driver, base, id, driverLog) {
    this.driver = driver;
    this.base = base;
    this.id = id;
    this.driverLog = driverLog;
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  execute(script, ...args) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  // `script` gets the arguments and, last, the callback that ends the call.
  executeAsync(script, ...args) {
    return this.command('POST', '/execute/async', { script, args });
  }

  // The first element that an XPath expression finds, to click it as a person would.
  async findByXPath(xpath) {
    const found = await this.command('POST', '/element', { using: 'xpath', value: xpath });
    return Object.values(found)[0];
  }

  click(element) {
    return this.command('POST', `/element/${element}/click`, {});
  }

  navigate(url) {
    return this.command('POST', '/url', { url });
  }

  currentUrl() {
    return this.command('GET', '/url');
  }

  windowHandles() {
    return this.command('GET', '/window/handles');
  }

  // The processes the driver started: the driven program.
  programPids() {
    return childrenOf(this.driver.pid);
  }

  // Ends the session and makes sure the driven program is gone, whatever the driver managed.
  async quit() {
    const programs = childrenOf(this.driver.pid);
    try {
      await this.command('DELETE', '');
    } catch {
      // The program is stopped below all the same.
    }
    for (const pid of programs) {
      try {
        process.kill(pid, 'SIGTERM');
      } catch {
        // already gone
      }
    }
    this.driver.kill('SIGTERM');
  }
}

function childrenOf(pid) {
  try {
    const tasks = readdirSync(`/proc/${pid}/task`);
    return tasks.flatMap((task) =>
      readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number),
    );
  } catch {
    return [];
  }
}

async function request(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    signal: AbortSignal.timeout(60000),
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) {
    throw new Error(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
  }
  return json.value;
}
