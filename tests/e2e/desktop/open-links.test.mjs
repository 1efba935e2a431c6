// Open links and system notifications of the desktop program, signed in to a real control plane
// (the simulator): a link the program starts with opens its view after sign-in, a link of a
// later launch opens in the running window, and a notification reaches the session bus.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { WebDriverSession, waitFor } from './webdriver.mjs';

const root = path.resolve(import.meta.dirname, '../../..');
const binDir = process.env.TARVEL_BIN_DIR ?? path.join(root, 'build/release/bin');
const program = path.join(binDir, 'tarvel-buyer-cluster');
const simulatorBinary = path.join(process.env.TARVEL_RELEASE_BIN_DIR ?? path.join(root, 'build/release/bin'), 'tarvel-core-sim');
const apiBase = new URL(process.env.VITE_TARVEL_API_BASE || 'http://localhost:4200/api/v1');

const scratch = mkdtempSync(path.join(tmpdir(), 'tarvel-desktop-links-'));
const env = {
  ...process.env,
  HOME: scratch,
  XDG_CONFIG_HOME: path.join(scratch, 'config'),
  XDG_DATA_HOME: path.join(scratch, 'data'),
  XDG_CACHE_HOME: path.join(scratch, 'cache'),
  TARVEL_SESSION_RUNTIME_DIR: path.join(scratch, 'runtime'),
  GTK_USE_PORTAL: '0',
  NO_AT_BRIDGE: '1',
};
mkdirSync(env.TARVEL_SESSION_RUNTIME_DIR, { mode: 0o700 });

const openLink = (consolePath) => `tarvel-buyer-cluster://open?path=${encodeURIComponent(consolePath)}`;

// Another run may hold the port for a while; wait for it rather than fail at once.
async function startSimulator() {
  return waitFor(
    `the simulator on port ${apiBase.port}`,
    async () => {
      const sim = spawn(simulatorBinary, ['--port', apiBase.port, '--no-access-log'], { stdio: ['ignore', 'pipe', 'pipe'] });
      let out = '';
      sim.stdout.on('data', (chunk) => (out += chunk));
      const exited = new Promise((resolve) => sim.on('exit', () => resolve('exited')));
      const listening = waitFor('listening', () => out.includes('listening on'), 20000).then(() => 'listening');
      if ((await Promise.race([listening, exited])) === 'listening') return sim;
      throw new Error(`the simulator exited (is port ${apiBase.port} taken?)`);
    },
    120000,
    2000,
  );
}

// Everything said to a desktop notification service on this session bus (GApplication speaks
// to whichever of the two is there; here neither is, and the call itself is what shows).
function watchNotificationBus() {
  const monitor = spawn(
    'dbus-monitor',
    ['--session', "interface='org.freedesktop.Notifications'", "interface='org.gtk.Notifications'"],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const watch = { monitor, text: '' };
  monitor.stdout.on('data', (chunk) => (watch.text += chunk));
  return watch;
}

const typeScript = `
  const type = (el, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const [company, account, password] = ['organization', 'username', 'current-password']
    .map((field) => document.querySelector('input[autocomplete="' + field + '"]'));
  if (!company || !account || !password) return false;
  type(company, 'demo'); type(account, 'admin'); type(password, 'tarvel-demo');
  window.confirm = () => false;  // the form offers to keep the password; decline
  return true;`;
const signedInScript = `return location.pathname !== '/login' && !document.querySelector('input[autocomplete="current-password"]');`;
const whereScript = `return location.pathname + location.search;`;

let page;
let simulator;
let bus;

async function signIn() {
  await waitFor('the sign-in form', () => page.execute(typeScript), 30000);
  for (let attempt = 0; attempt < 5; attempt += 1) {
    await page.execute(typeScript);
    await new Promise((resolve) => setTimeout(resolve, 500));
    await page.execute(`document.querySelector('button[type="submit"]')?.click();`);
    try {
      await waitFor('the signed-in console', () => page.execute(signedInScript), 8000);
      return;
    } catch {
      // still on the sign-in screen
    }
  }
  throw new Error('could not sign in through the form');
}

describe('open links and notifications in the desktop program', () => {
  before(async () => {
    simulator = await startSimulator();
    bus = watchNotificationBus();
    page = await WebDriverSession.start({
      binary: program,
      args: ['--automation', openLink('/nodes?status=offline')],
      env,
    });
  });
  after(async () => {
    await page?.quit();
    simulator?.kill('SIGTERM');
    bus?.monitor.kill('SIGTERM');
  });

  test('the link the program started with opens its view right after sign-in', async () => {
    // Signed out, the link waits in the program while the sign-in screen shows.
    await waitFor('the sign-in screen', async () => (await page.execute(whereScript)) === '/login', 30000);
    await signIn();
    await waitFor('the linked view', async () => (await page.execute(whereScript)) === '/nodes?status=offline', 30000);
  });

  test('a later launch with a link opens it in the running window; a link out of the console opens the start page', () => {
    return (async () => {
      const later = spawnSync(program, [openLink('/cluster/logs?level=error&keyword=超时')], { env, timeout: 20000 });
      assert.equal(later.status, 0, String(later.stderr));
      await waitFor('the later link', async () => (await page.execute(whereScript)) === '/cluster/logs?level=error&keyword=%E8%B6%85%E6%97%B6', 30000);

      spawnSync(program, ['tarvel-buyer-cluster://open?path=%2F%2Fevil.example%2F'], { env, timeout: 20000 });
      await waitFor('the start page', async () => (await page.execute(whereScript)) === '/', 30000);
    })();
  });

  test('a notification goes out on the session bus, bad ones are refused before, and a click opens its page', async () => {
    const sent = await page.executeAsync(
      `const done = arguments[arguments.length - 1];
       const shell = window.__TARVEL_SHELL__;
       shell.invoke('show_desktop_notification', { id: 'node', title: '节点离线', body: 'edge-7 心跳超时', path: '/nodes?node=edge-7' })
         .then(() => shell.invoke('show_desktop_notification', { id: 'node', title: 'x', body: '', path: 'https://evil.example/' }))
         .then(() => done('accepted'), (error) => done(String(error)));`,
    );
    assert.match(sent, /`path`/);
    await waitFor('the notification on the bus', () => bus.text.includes('节点离线') && bus.text.includes('edge-7 心跳超时'), 20000);
    assert.ok(!bus.text.includes('evil.example'));

    // A click on it activates the application's action with its page, as the notification
    // service does over the bus.
    const clicked = spawnSync(
      'gdbus',
      ['call', '--session', '--dest', 'com.tarvel.buyer-cluster', '--object-path', '/com/tarvel/buyer_cluster',
        '--method', 'org.gtk.Actions.Activate', 'open-path', "[<'/nodes?node=edge-7'>]", '{}'],
      { env, timeout: 20000 },
    );
    assert.equal(clicked.status, 0, String(clicked.stderr));
    await waitFor('the notification\'s page', async () => (await page.execute(whereScript)) === '/nodes?node=edge-7', 30000);
  });
});
