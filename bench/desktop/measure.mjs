// Start-up and memory of the desktop program beside Debian's Chromium showing the same console
// in app mode, against the same simulator, in the same run (see bench/README.md, "Desktop").
//   bench/desktop/run              (builds, then runs this under Xvfb with a private session bus)
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { scratchEnvironment } from '../../tests/e2e/desktop/desktop-fixture.mjs';
import { WebDriverSession, freePort, waitFor } from '../../tests/e2e/desktop/webdriver.mjs';

const root = path.resolve(import.meta.dirname, '../..');
const bin = process.env.TARVEL_BIN_DIR ?? path.join(root, 'build/release/bin');
const rounds = Number(process.env.BENCH_ROUNDS ?? 3);
const settleMs = 30000;
// How long the screen is sampled after a launch; the last frame is taken as the settled screen.
const startupWindowMs = Number(process.env.BENCH_STARTUP_WINDOW_MS ?? 25000);
const outDir = path.join(root, 'test-output/bench-desktop');
mkdirSync(outDir, { recursive: true });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- screen sampling: a frame is a small grey-scale copy of the whole screen -------------------
// Xvfb keeps its screen in an XWD file (bench/desktop/run sets XVFB_FBDIR), so a sample is one read.
const frameWidth = 240;
const frameHeight = 135;
const screenFile = path.join(process.env.XVFB_FBDIR ?? '/nonexistent', 'Xvfb_screen0');
function grabFrame() {
  const xwd = readFileSync(screenFile);
  const headerSize = xwd.readUInt32BE(0);
  const width = xwd.readUInt32BE(16);
  const height = xwd.readUInt32BE(20);
  const bytesPerLine = xwd.readUInt32BE(48);
  const colours = xwd.readUInt32BE(76);
  const pixels = headerSize + colours * 12;
  const frame = Buffer.alloc(frameWidth * frameHeight);
  for (let y = 0; y < frameHeight; y += 1) {
    const row = pixels + Math.floor((y * height) / frameHeight) * bytesPerLine;
    for (let x = 0; x < frameWidth; x += 1) {
      const at = row + Math.floor((x * width) / frameWidth) * 4;
      frame[y * frameWidth + x] = (xwd[at] + xwd[at + 1] + xwd[at + 2]) / 3;
    }
  }
  return frame;
}
function differingShare(a, b) {
  let differing = 0;
  for (let i = 0; i < a.length; i += 1) if (Math.abs(a[i] - b[i]) > 24) differing += 1;
  return differing / a.length;
}

// Samples the screen from `startedAt` until `untilMs` later; returns the first sample time from
// which every later frame looks like the settled screen (the painted sign-in screen).
async function timeToSettledScreen(startedAt, untilMs) {
  const frames = [];
  while (Date.now() - startedAt < untilMs) {
    const at = Date.now() - startedAt;
    frames.push({ at, pixels: grabFrame() });
    await sleep(20);
  }
  const settled = frames[frames.length - 1].pixels;
  let first = frames.length - 1;
  while (first > 0 && differingShare(frames[first - 1].pixels, settled) < 0.01) first -= 1;
  const blank = differingShare(frames[0].pixels, settled) < 0.01;
  return { ms: blank ? NaN : frames[first].at, samples: frames.length, settled };
}

// --- memory: resident set and proportional set of a process tree --------------------------------
function descendants(pid) {
  const result = [pid];
  for (let i = 0; i < result.length; i += 1) {
    try {
      for (const task of readdirSync(`/proc/${result[i]}/task`)) {
        const kids = readFileSync(`/proc/${result[i]}/task/${task}/children`, 'utf8').split(' ').filter(Boolean);
        result.push(...kids.map(Number));
      }
    } catch {
      // gone meanwhile
    }
  }
  return result;
}

const kibToMiB = (kib) => Math.round(kib / 102.4) / 10; // to 0.1 MiB

// PSS by mapping (a library, a font file, "[anon]" for anonymous memory), the largest first.
function largestMappings(pid, count = 8) {
  const byName = new Map();
  let name = '';
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const header = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (header) {
      name = header[1] || '[anon]';
      continue;
    }
    const pss = /^Pss:\s+(\d+)/.exec(line);
    if (pss) byName.set(name, (byName.get(name) ?? 0) + Number(pss[1]));
  }
  return [...byName]
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([mapping, kib]) => ({ mapping: path.basename(mapping), pssMiB: kibToMiB(kib) }));
}

function memoryOf(pids) {
  let rss = 0;
  let pss = 0;
  const byProcess = [];
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const processPss = Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
      pss += processPss;
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      byProcess.push({ process: name, pssMiB: kibToMiB(processPss), largest: largestMappings(pid) });
    } catch {
      // gone meanwhile
    }
  }
  return { rssMiB: rss / 1024, pssMiB: pss / 1024, byProcess };
}

// --- the shared control plane ------------------------------------------------------------------
// The console's control-plane address is fixed when it is built (port 4200 by default).
async function startSimulator() {
  const port = Number(process.env.TARVEL_SIM_PORT ?? 4200);
  const sim = spawn(process.env.TARVEL_SIM ?? path.join(bin, 'tarvel-core-sim'), ['--port', String(port), '--no-access-log', '--console-dir', path.join(root, 'console/dist')], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let out = '';
  let exited = false;
  sim.stdout.on('data', (chunk) => (out += chunk));
  sim.on('exit', () => (exited = true));
  await waitFor('the simulator', () => {
    if (exited) throw new Error(`the simulator exited (is port ${port} taken?)`);
    return out.includes('listening on');
  }, 20000);
  return { sim, port };
}

// Signs in through the console's own form; the same script runs in both programs. Answers the
// time from pressing 登录 to the dashboard showing numbers, in milliseconds.
const signInScript = `
  const field = (sel) => document.querySelector(sel);
  const type = (el, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const company = field('input[autocomplete="organization"]');
  const account = field('input[autocomplete="username"]');
  const password = field('input[autocomplete="current-password"]');
  if (!company || !account || !password) return 'form not ready';
  type(company, 'demo'); type(account, 'operator'); type(password, 'tarvel-demo');
  return 'typed';`;
// Pressing 登录 notes the time and starts watching for the dashboard's headline numbers (every
// tile holding a digit instead of the "—" placeholder). The sign-in moves to the dashboard
// without reloading the document, so the observer sees it through.
const submitScript = `
  const submit = document.querySelector('button[type="submit"]');
  if (!submit || submit.disabled) return 'not ready';
  const showsNumbers = () => {
    const cards = document.querySelector('[data-testid="summary-cards"]');
    if (!cards || cards.children.length === 0) return false;
    return [...cards.children].every((tile) => /\\d/.test(tile.querySelector('.min-w-0 > div')?.textContent ?? ''));
  };
  window.__benchDashboardAt = undefined;
  window.__benchObserver?.disconnect();
  window.__benchObserver = new MutationObserver(() => {
    if (window.__benchDashboardAt === undefined && showsNumbers()) {
      window.__benchDashboardAt = performance.now();
      window.__benchObserver.disconnect();
      // Also in the title, which Chromium's target list shows without evaluating anything.
      document.title = 'bench-dashboard ' + (window.__benchDashboardAt - window.__benchSubmittedAt).toFixed(0);
    }
  });
  window.__benchObserver.observe(document.documentElement, { childList: true, subtree: true, characterData: true });
  // The form asks whether to keep the password (a blocking confirm): the operator declines, at
  // once, in both programs; unanswered, it held Chromium's page on the sign-in screen.
  window.confirm = () => false;
  window.__benchSubmittedAt = performance.now();
  submit.click();
  return 'clicked';`;
const dashboardScript = `return window.__benchDashboardAt === undefined ? null : window.__benchDashboardAt - window.__benchSubmittedAt;`;
const signedInScript = `return location.pathname !== '/login' && !document.querySelector('input[autocomplete="current-password"]');`;

// The form's widgets settle their state asynchronously: type, pause, submit, and try again
// while the console still shows the sign-in screen.
async function signIn(run, isSignedIn = () => run(signedInScript), dashboardMs = () => run(dashboardScript)) {
  await waitFor('the sign-in form', async () => (await run(signInScript)) === 'typed', 20000);
  for (let attempt = 0; attempt < 5; attempt += 1) {
    await run(signInScript);
    await sleep(500);
    await run(submitScript);
    try {
      await waitFor('the signed-in console', isSignedIn, 8000);
    } catch {
      continue; // still on the sign-in screen
    }
    return waitFor('the dashboard with numbers', dashboardMs, 30000, 50);
  }
  throw new Error('could not sign in through the form');
}

// --- the two programs --------------------------------------------------------------------------
async function desktopRound(port, round) {
  const { env } = scratchEnvironment('tarvel-bench-desktop-');
  // Start-up is timed on a plain launch (no automation), as a person starts it.
  const startedAt = Date.now();
  const plain = spawn(path.join(bin, 'tarvel-buyer-cluster'), [], { env, stdio: 'ignore' });
  const startup = await timeToSettledScreen(startedAt, startupWindowMs);
  writeFileSync(path.join(outDir, `desktop-signin-${round}.gray`), startup.settled);
  plain.kill('SIGTERM');
  await new Promise((resolve) => plain.on('exit', resolve));

  // Memory: signed in through the form, driven by WebDriver, then 30 s of normal running.
  const page = await WebDriverSession.start({ binary: path.join(bin, 'tarvel-buyer-cluster'), env });
  try {
    const signInToDashboardMs = await signIn(async (script) => page.execute(script));
    await sleep(settleMs);
    const programPid = descendants(page.driver.pid).find((pid) => {
      try {
        return readFileSync(`/proc/${pid}/comm`, 'utf8').trim().startsWith('tarvel-buyer');
      } catch {
        return false;
      }
    });
    return {
      startupMs: startup.ms,
      samples: startup.samples,
      signInToDashboardMs,
      memory: memoryOf(descendants(programPid)),
    };
  } finally {
    await page.quit();
  }
}

// Chromium's DevTools protocol, one fresh connection to the current page per evaluation: after
// the console's reload on sign-in an old connection is never answered again.
function cdp(port) {
  const evaluateOnce = async (script) => {
    const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
    const target = targets.find((t) => t.type === 'page');
    if (!target) return undefined;
    const socket = new WebSocket(target.webSocketDebuggerUrl);
    try {
      return await new Promise((resolve, reject) => {
        const timer = setTimeout(() => resolve(undefined), 2000);
        socket.onerror = reject;
        socket.onopen = () =>
          socket.send(JSON.stringify({ id: 1, method: 'Runtime.evaluate', params: { expression: `(() => {${script}})()`, returnByValue: true } }));
        socket.onmessage = (event) => {
          clearTimeout(timer);
          resolve(JSON.parse(event.data).result?.result?.value);
        };
      });
    } finally {
      socket.close();
    }
  };
  // The page address and the dashboard's time (written into the title) come from the target
  // list, which answers even while the page is blocked.
  const signedIn = async () => {
    const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
    const url = targets.find((t) => t.type === 'page')?.url ?? '';
    return url.startsWith('http') && !new URL(url).pathname.startsWith('/login');
  };
  const dashboardMs = async () => {
    const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
    const title = targets.find((t) => t.type === 'page')?.title ?? '';
    return title.startsWith('bench-dashboard ') ? Number(title.split(' ')[1]) : null;
  };
  return { run: (script) => evaluateOnce(script).catch(() => undefined), signedIn, dashboardMs, close: () => {} };
}

async function chromiumRound(port, round, signedIn) {
  const profile = mkdtempSync(path.join(tmpdir(), 'tarvel-bench-chromium-'));
  const debugPort = await freePort();
  const args = [
    `--app=http://localhost:${port}/`,
    `--user-data-dir=${profile}`,
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-gpu',
    '--no-sandbox',
    '--disable-dev-shm-usage',
    '--window-size=1440,900',
    '--window-position=240,90',
    ...(signedIn ? [`--remote-debugging-port=${debugPort}`] : []),
  ];
  const startedAt = Date.now();
  const chromium = spawn('chromium', args, { stdio: 'ignore' });
  try {
    if (!signedIn) {
      const startup = await timeToSettledScreen(startedAt, startupWindowMs);
      writeFileSync(path.join(outDir, `chromium-signin-${round}.gray`), startup.settled);
      return { startupMs: startup.ms, samples: startup.samples };
    }
    const devtools = cdp(debugPort);
    try {
      const signInToDashboardMs = await signIn(devtools.run, devtools.signedIn, devtools.dashboardMs);
      await sleep(settleMs);
      return { signInToDashboardMs, memory: memoryOf(descendants(chromium.pid)) };
    } finally {
      devtools.close();
    }
  } finally {
    chromium.kill('SIGTERM');
    await new Promise((resolve) => chromium.on('exit', resolve));
  }
}

const median = (values) => {
  const sorted = values.filter((v) => !Number.isNaN(v)).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : NaN;
};

const { sim, port } = await startSimulator();
const results = { desktop: [], chromium: [] };
try {
  for (let round = 0; round < rounds; round += 1) {
    console.error(`round ${round}: desktop program`);
    results.desktop.push(await desktopRound(port, round));
    console.error(`round ${round}: chromium start-up`);
    const chromiumStartup = await chromiumRound(port, round, false);
    console.error(`round ${round}: chromium signed in`);
    const chromiumMemory = await chromiumRound(port, round, true);
    results.chromium.push({ ...chromiumStartup, ...chromiumMemory });
    console.log(JSON.stringify({ round, desktop: results.desktop.at(-1), chromium: results.chromium.at(-1) }));
  }
} finally {
  sim.kill('SIGTERM');
}

const summary = {};
for (const [name, runs] of Object.entries(results)) {
  summary[name] = {
    startupMs: median(runs.map((r) => r.startupMs)),
    signInToDashboardMs: median(runs.map((r) => r.signInToDashboardMs)),
    rssMiB: median(runs.map((r) => r.memory.rssMiB)),
    pssMiB: median(runs.map((r) => r.memory.pssMiB)),
    processes: runs.at(-1).memory.byProcess.map((entry) => entry.process),
  };
}
summary.ratios = {
  startup: summary.desktop.startupMs / summary.chromium.startupMs,
  signInToDashboard: summary.desktop.signInToDashboardMs / summary.chromium.signInToDashboardMs,
  rss: summary.desktop.rssMiB / summary.chromium.rssMiB,
  pss: summary.desktop.pssMiB / summary.chromium.pssMiB,
};
writeFileSync(path.join(outDir, 'summary.json'), JSON.stringify({ rounds, results, summary }, null, 2));
console.log(JSON.stringify(summary, null, 2));
