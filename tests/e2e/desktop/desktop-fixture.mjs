// What the desktop tests share: a scratch home for the program, whether an instance of it holds
// the application id, and for those signed in to a real control plane the simulator on the port
// the console was built for and a sign-in through the form.
import { execFile, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { waitFor } from './webdriver.mjs';

const root = path.resolve(import.meta.dirname, '../../..');
export const binDir = process.env.TARVEL_BIN_DIR ?? path.join(root, 'build/release/bin');
const simulatorBinary = path.join(process.env.TARVEL_RELEASE_BIN_DIR ?? path.join(root, 'build/release/bin'), 'tarvel-core-sim');
// The console's control plane is fixed when it is built; the simulator has to be there.
export const apiBase = new URL(process.env.VITE_TARVEL_API_BASE || 'http://localhost:4200/api/v1');

// A private home, configuration, data, cache and session directory for one test file.
export function scratchEnvironment(prefix) {
  const scratch = mkdtempSync(path.join(tmpdir(), prefix));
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
  return { scratch, env };
}

// Whether a program holds the application id on this session bus (an instance still running).
export const instanceRunning = () =>
  new Promise((resolve) =>
    execFile(
      'gdbus',
      ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
        '--method', 'org.freedesktop.DBus.NameHasOwner', 'com.tarvel.buyer-cluster'],
      (error, stdout) => resolve(!error && stdout.includes('true')),
    ),
  );

// Another run may hold the port for a while; wait for it rather than fail at once.
export async function startSimulator() {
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

// Signs in as demo / admin through the form of the driven page.
export async function signIn(page) {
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
