// The desktop program with the console signed in to a real control plane (the simulator): the
// console runs under its content security policy without breaking it, a log export lands in
// the user's download folder, and signing out ends the sign-in on the server.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { WebDriverSession, waitFor } from './webdriver.mjs';

const root = path.resolve(import.meta.dirname, '../../..');
const binDir = process.env.TARVEL_BIN_DIR ?? path.join(root, 'build/release/bin');
const simulatorBinary = path.join(process.env.TARVEL_RELEASE_BIN_DIR ?? path.join(root, 'build/release/bin'), 'tarvel-core-sim');
// The console's control plane is fixed when it is built; the simulator has to be there.
const apiBase = new URL(process.env.VITE_TARVEL_API_BASE || 'http://localhost:4200/api/v1');

const scratch = mkdtempSync(path.join(tmpdir(), 'tarvel-desktop-signed-in-'));
const downloads = path.join(scratch, 'exports');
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
// The user's download folder, as the desktop's user-dirs.dirs names it.
mkdirSync(env.XDG_CONFIG_HOME);
writeFileSync(path.join(env.XDG_CONFIG_HOME, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="$HOME/exports"\n`);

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

// Types into the sign-in form the way the form's own inputs see typing.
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
const dashboardNumbersScript = `
  const cards = document.querySelector('[data-testid="summary-cards"]');
  return !!cards && cards.children.length > 0 &&
    [...cards.children].every((tile) => /\\d/.test(tile.textContent ?? ''));`;

let page;
let simulator;

async function signIn() {
  await waitFor('the sign-in form', () => page.execute(typeScript), 30000);
  // The form's widgets settle asynchronously: type, pause, submit, and again while it stays.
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

const violations = () => page.execute('return window.__e2eViolations;');

describe('the signed-in console in the desktop program', () => {
  before(async () => {
    simulator = await startSimulator();
    page = await WebDriverSession.start({ binary: program(), env });
  });
  after(async () => {
    await page?.quit();
    simulator?.kill('SIGTERM');
  });

  test('signs in and shows the dashboard under its content security policy without a violation', async () => {
    await waitFor('the console to render', () =>
      page.execute(`return document.querySelector('#root')?.childElementCount > 0;`),
    );
    await page.execute(
      `window.__e2eViolations = [];
       document.addEventListener('securitypolicyviolation', (e) =>
         window.__e2eViolations.push(e.violatedDirective + ' ' + e.blockedURI));`,
    );
    await signIn();
    await waitFor('the dashboard with numbers', () => page.execute(dashboardNumbersScript), 30000);
    assert.deepEqual(await violations(), []);

    // The policy is the one the console's server sends, and it is enforced: no eval, no other
    // address to talk to.
    const probe = await page.executeAsync(
      `const done = arguments[arguments.length - 1];
       let evaluated = true;
       try { (0, eval)('1'); } catch { evaluated = false; }
       fetch('/').then((response) => {
         const headers = ['content-security-policy', 'x-content-type-options', 'referrer-policy']
           .map((name) => response.headers.get(name));
         return fetch('http://127.0.0.1:9/').then(() => 'reached', () => 'blocked')
           .then((elsewhere) => done({ evaluated, headers, elsewhere }));
       });`,
    );
    assert.deepEqual(probe.headers, [
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; " +
        `font-src 'self'; connect-src 'self' ${apiBase.origin}; object-src 'none'; base-uri 'self'; ` +
        "frame-ancestors 'none'",
      'nosniff',
      'no-referrer',
    ]);
    assert.equal(probe.evaluated, false);
    assert.equal(probe.elsewhere, 'blocked');
    await waitFor('the blocked address to be reported', async () =>
      (await violations()).some((line) => line.startsWith('connect-src http://127.0.0.1:9')),
    );
  });

  test('exporting logs saves the file in the download folder', async () => {
    await page.navigate('tarvel-app://localhost/logs');
    const nodePicker = await waitFor('the node picker', async () => {
      const enabled = await page.execute(
        `const trigger = document.querySelector('main button[data-slot="trigger"]');
         return !!trigger && !trigger.disabled && !trigger.hasAttribute('data-disabled');`,
      );
      return enabled && page.findByXPath('(//main//button[@data-slot="trigger"])[1]');
    }, 30000);
    await page.click(nodePicker);
    await page.click(await waitFor('a node', () => page.findByXPath('(//*[@role="option"])[1]')));
    await waitFor('log lines', () => page.execute(`return document.querySelectorAll('[data-log-row]').length > 0;`), 30000);

    await page.click(await page.findByXPath('//button[normalize-space()="导出"]'));
    const toast = await waitFor('the toast', () =>
      page.execute(`return [...document.querySelectorAll('*')].map((el) => el.textContent)
                      .find((text) => /^已导出 \\d+ 条$/.test(text ?? '')) ?? null;`),
    );
    const file = await waitFor('the exported file', () => {
      const names = readdirSync(downloads, { withFileTypes: true }).filter((entry) => entry.isFile());
      return names.find((entry) => /^cluster-node-.+-logs-[\dT-]+\.txt$/.test(entry.name))?.name;
    });
    const text = readFileSync(path.join(downloads, file), 'utf8');
    assert.equal(text.split('\n').length, Number(/\d+/.exec(toast)[0]));
    assert.match(text.split('\n')[0], /^\[\S+\] \[[A-Z]+\] \[[a-z_]+\] /);
  });

  test('signing out ends the sign-in on the server: the refresh token kept from before is refused', async () => {
    const refreshToken = await page.execute(`return localStorage.getItem('refresh_token');`);
    assert.ok(refreshToken, 'the console keeps a refresh token while signed in');
    await page.click(await page.findByXPath('//button[@aria-label="admin" or @aria-label="demo · admin"]'));
    await page.click(await waitFor('the sign-out entry', () =>
      page.findByXPath('//*[@role="menuitem"][normalize-space()="退出登录"]'),
    ));
    await waitFor('the sign-in screen', () => page.execute(`return location.pathname === '/login';`), 30000);
    const refreshed = await fetch(`${apiBase.href.replace(/\/$/, '')}/auth/refresh`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ organizationId: 'ent-demo', refreshToken }),
    });
    assert.equal(refreshed.status, 401);
  });
});

function program() {
  return path.join(binDir, 'tarvel-buyer-cluster');
}
