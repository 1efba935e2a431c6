// Drives the real desktop program under Xvfb and a private D-Bus session (scripts/test.d/60-e2e-desktop):
// the console in the main window, single instance, deep links from later launches, session events
// from another process, the page's commands, and web addresses leaving for the system browser.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, existsSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { WebDriverSession, waitFor } from './webdriver.mjs';

const root = path.resolve(import.meta.dirname, '../../..');
const binDir = process.env.TARVEL_BIN_DIR ?? path.join(root, 'build/release/bin');
const program = path.join(binDir, 'tarvel-buyer-cluster');
const sessionTool = path.join(binDir, 'tarvel-session');
const windowTitle = 'Tarvel Buyer Cluster — 远端浏览器集群运维控制台';
const shellEvents = ['sso-result', 'launcher-handoff', 'tarvel-session-changed', 'tarvel-identity-changed'];

const scratch = mkdtempSync(path.join(tmpdir(), 'tarvel-desktop-e2e-'));
const home = path.join(scratch, 'home');
const openedLog = path.join(scratch, 'opened-urls');
const env = {
  ...process.env,
  HOME: home,
  XDG_CONFIG_HOME: path.join(home, '.config'),
  XDG_DATA_HOME: path.join(home, '.local/share'),
  XDG_CACHE_HOME: path.join(home, '.cache'),
  TARVEL_SESSION_RUNTIME_DIR: path.join(scratch, 'runtime'),
  GTK_USE_PORTAL: '0',
  NO_AT_BRIDGE: '1',
};

// A stand-in "system browser": the default handler for web addresses records what it was given.
function installRecordingBrowser() {
  const applications = path.join(env.XDG_DATA_HOME, 'applications');
  mkdirSync(applications, { recursive: true });
  mkdirSync(env.XDG_CONFIG_HOME, { recursive: true });
  const recorder = path.join(scratch, 'record-url');
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`);
  chmodSync(recorder, 0o755);
  writeFileSync(
    path.join(applications, 'e2e-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=E2E browser\nExec=${recorder} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;\n',
  );
  writeFileSync(
    path.join(env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=e2e-browser.desktop\nx-scheme-handler/https=e2e-browser.desktop\n',
  );
}

function openedUrls() {
  return existsSync(openedLog) ? readFileSync(openedLog, 'utf8').split('\n').filter(Boolean) : [];
}

// Runs the program again, as a launcher or the desktop would; it must hand over and exit.
function launchAgain(args, launchEnv = env) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const child = spawn(program, args, { env: launchEnv, stdio: 'ignore' });
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`a later launch with ${JSON.stringify(args)} did not exit`));
    }, 10000);
    child.on('exit', (code) => {
      clearTimeout(timer);
      resolve({ code, ms: Date.now() - started });
    });
  });
}

function runSessionTool(args, input) {
  return new Promise((resolve) => {
    const child = execFile(sessionTool, args, { env }, (error, stdout, stderr) =>
      resolve({ code: error ? error.code : 0, stdout, stderr }),
    );
    child.stdin.end(input ?? '');
  });
}

function topLevelWindowsTitled(title) {
  return new Promise((resolve, reject) =>
    execFile('xwininfo', ['-root', '-children'], (error, stdout) =>
      error ? reject(error) : resolve(stdout.split('\n').filter((line) => line.includes(`"${title}"`)).length),
    ),
  );
}

let page;

async function invoke(command, args) {
  return page.executeAsync(
    `const [command, args, done] = arguments;
     window.__TARVEL_SHELL__.invoke(command, args).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error, type: typeof error }));`,
    command,
    args,
  );
}

async function recordEvents() {
  await page.execute(
    `window.__e2eEvents = [];
     for (const name of arguments[0]) {
       window.__TARVEL_SHELL__.listen(name, (payload) => window.__e2eEvents.push([name, payload]));
     }`,
    shellEvents,
  );
}

const recordedEvents = () => page.execute('return window.__e2eEvents;');

describe('desktop program', () => {
  before(async () => {
    mkdirSync(env.TARVEL_SESSION_RUNTIME_DIR, { recursive: true, mode: 0o700 });
    installRecordingBrowser();
    page = await WebDriverSession.start({ binary: program, env });
  });

  after(async () => {
    await page?.quit();
  });

  test('shows the console from the app origin in the main window', async () => {
    await waitFor('the console to render', () =>
      page.execute(`return document.querySelector('#root')?.childElementCount > 0;`),
    );
    const url = await page.currentUrl();
    assert.match(url, /^tarvel-app:\/\/localhost\//);
    const facts = await page.execute(
      `return { secure: window.isSecureContext, subtle: typeof crypto.subtle?.encrypt,
                shell: Object.keys(window.__TARVEL_SHELL__ ?? {}).sort() };`,
    );
    assert.deepEqual(facts, { secure: true, subtle: 'function', shell: ['invoke', 'listen'] });
    assert.equal(await topLevelWindowsTitled(windowTitle), 1);
  });

  test('the rest runs on a bare page of the app origin, without the console reacting to events', async () => {
    // Any stored file of the console is a page of the app origin with the bridge but no console.
    const stylesheet = await page.execute(
      `return document.querySelector('link[rel="stylesheet"]')?.href ?? document.querySelector('script[src]').src;`,
    );
    assert.match(stylesheet, /^tarvel-app:\/\/localhost\/assets\//);
    await page.navigate(stylesheet);
    assert.equal(await page.currentUrl(), stylesheet);
    assert.equal(await page.execute('return typeof window.__TARVEL_SHELL__;'), 'object');
    await recordEvents();
  });

  test('no child frame reaches the bridge, whatever document it holds', async () => {
    const appPage = `${new URL(await page.currentUrl()).origin}/child-frame`;
    await page.execute(
      `window.__e2eFrames = {};
       for (const [name, set] of [
         ['srcdoc', (f) => { f.srcdoc = '<script>parent.__e2eFrames.srcdocRan = true;<' + '/script>'; }],
         ['blank', () => {}],
         ['app', (f) => { f.src = arguments[0]; }],
       ]) {
         const frame = document.createElement('iframe');
         frame.name = name;
         set(frame);
         frame.addEventListener('load', () => { window.__e2eFrames[name + 'Loaded'] = true; });
         document.body.appendChild(frame);
       }`,
      appPage,
    );
    // The frame of the app origin loads last; by then the others have been decided.
    await waitFor('the child frame of the app origin', () => page.execute('return window.__e2eFrames.appLoaded;'));
    const reach = await page.executeAsync(
      `const done = arguments[arguments.length - 1];
       const probe = (name) => {
         const w = document.querySelector('iframe[name="' + name + '"]').contentWindow;
         const channel = w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.tarvelShell;
         return { shell: typeof w.__TARVEL_SHELL__, channel: typeof channel, href: w.location.href };
       };
       // A frame that did get a channel would be answered: the window shows the app origin.
       const blank = document.querySelector('iframe[name="blank"]').contentWindow;
       const channel = blank.webkit && blank.webkit.messageHandlers && blank.webkit.messageHandlers.tarvelShell;
       const answered = channel
         ? channel.postMessage({ command: 'read_session_credential', args: '{}' }).then(() => true, () => false)
         : Promise.resolve(false);
       answered.then((reached) => done({ blank: probe('blank'), app: probe('app'), srcdoc: probe('srcdoc'),
                                        srcdocRan: !!window.__e2eFrames.srcdocRan, reached }));`,
    );
    assert.deepEqual(reach.blank, { shell: 'undefined', channel: 'undefined', href: 'about:blank' });
    // The console itself, loaded into a child frame, gets no bridge either.
    assert.deepEqual({ ...reach.app, href: undefined }, { shell: 'undefined', channel: 'undefined', href: undefined });
    assert.match(reach.app.href, /^tarvel-app:\/\/localhost\//);
    assert.equal(reach.reached, false);
    // about:srcdoc is never loaded, so the markup a page hands a frame never runs in the window.
    assert.equal(reach.srcdocRan, false);
    assert.notEqual(reach.srcdoc.href, 'about:srcdoc');
    // The main frame keeps its bridge.
    assert.deepEqual(await invoke('take_pending_sso_results'), { ok: true, value: [] });
  });

  test('a second launch hands over and exits without opening a window', async () => {
    const { code, ms } = await launchAgain([]);
    assert.equal(code, 0);
    assert.ok(ms < 5000, `the second launch took ${ms} ms`);
    assert.equal((await page.windowHandles()).length, 1);
    assert.equal(await topLevelWindowsTitled(windowTitle), 1);
  });

  test('a launcher ticket from a later launch is announced and queued once', async () => {
    const ticket = '0123456789abcdefABCDEF0123456789abcdef01';
    assert.equal((await launchAgain([`--handoff=${ticket}`])).code, 0);
    await waitFor('launcher-handoff', async () =>
      (await recordedEvents()).some(([name, payload]) => name === 'launcher-handoff' && payload === ticket),
    );
    assert.deepEqual(await invoke('take_pending_launcher_handoffs', {}), { ok: true, value: [ticket] });
    assert.deepEqual(await invoke('take_pending_launcher_handoffs', {}), { ok: true, value: [] });
  });

  test('a later launch without a display still hands its arguments over', async () => {
    const ticket = 'fedcba9876543210fedcba9876543210fedcba98';
    const { DISPLAY: _display, WAYLAND_DISPLAY: _wayland, ...withoutDisplay } = env;
    assert.equal((await launchAgain([`--handoff=${ticket}`], withoutDisplay)).code, 0);
    await waitFor('the handed-over ticket', async () =>
      (await recordedEvents()).some(([name, payload]) => name === 'launcher-handoff' && payload === ticket),
    );
    assert.deepEqual(await invoke('take_pending_launcher_handoffs', {}), { ok: true, value: [ticket] });
  });

  test('an SSO result link as the only argument of a later launch is queued and announced twice', async () => {
    await page.execute('window.__e2eEvents.length = 0;');
    assert.equal((await launchAgain(['tarvel-buyer-cluster://sso/result?code=abc&state=xyz'])).code, 0);
    const events = await waitFor('two sso-result events', async () => {
      const seen = (await recordedEvents()).filter(([name]) => name === 'sso-result');
      return seen.length >= 2 && seen;
    });
    assert.deepEqual(events, [
      ['sso-result', 'code=abc&state=xyz'],
      ['sso-result', 'code=abc&state=xyz'],
    ]);
    assert.deepEqual(await invoke('take_pending_sso_results'), {
      ok: true,
      value: ['code=abc&state=xyz', 'code=abc&state=xyz'],
    });
  });

  test('a session written by another process reaches the page as events within 3 s', async () => {
    await page.execute('window.__e2eEvents.length = 0;');
    const written = await runSessionTool(
      ['write'],
      JSON.stringify({
        accessToken: 'access-from-tool',
        refreshToken: 'refresh-from-tool',
        expiresAt: Date.now() + 3600_000,
        orgId: 'org-7',
        userKey: 'operator-7:org-7',
        scopes: ['buyer:cluster:read'],
        updatedBy: 'desktop-e2e',
      }),
    );
    assert.equal(written.code, 0, written.stderr);
    const started = Date.now();
    const events = await waitFor(
      'session events',
      async () => {
        const seen = await recordedEvents();
        return seen.some(([name]) => name === 'tarvel-identity-changed') && seen;
      },
      3000,
    );
    assert.ok(Date.now() - started <= 3000);
    const view = (await invoke('read_session_credential')).value;
    assert.deepEqual(events, [
      ['tarvel-session-changed', null],
      ['tarvel-identity-changed', view.userKey],
    ]);
  });

  test("the page's session commands read, write with and without a guard, and clear the store", async () => {
    const write = (overrides) =>
      invoke('write_session_credential', {
        accessToken: 'access-1',
        refreshToken: 'refresh-1',
        expiresAt: Date.now() + 3600_000,
        orgId: 'org-1',
        userKey: 'operator-1:org-1',
        scopes: ['buyer:cluster:read'],
        updatedBy: 'tarvel-buyer-cluster',
        ...overrides,
      });

    assert.deepEqual(await write({ expectedSession: null }), { ok: true, value: null });
    const first = (await invoke('read_session_credential')).value;
    assert.equal(first.accessToken, 'access-1');
    assert.equal(first.loggedOut, false);

    const guard = {
      accessToken: first.accessToken,
      refreshToken: first.refreshToken,
      userKey: first.userKey,
      updatedAt: first.updatedAt,
    };
    assert.deepEqual(await write({ accessToken: 'access-2', expectedSession: guard }), { ok: true, value: null });
    assert.equal((await invoke('read_session_credential')).value.accessToken, 'access-2');
    // The guard still describes the session that access-2 replaced.
    assert.deepEqual(await write({ accessToken: 'access-3', expectedSession: guard }), {
      ok: false,
      error: 'session changed',
      type: 'string',
    });

    assert.deepEqual(await invoke('clear_session_credential'), { ok: true, value: null });
    assert.equal((await invoke('read_session_credential')).value.loggedOut, true);
  });

  test('bad calls are rejected with a plain text before any handler runs', async () => {
    const missing = await invoke('write_session_credential', { refreshToken: 'r' });
    assert.equal(missing.ok, false);
    assert.equal(missing.type, 'string');
    assert.match(missing.error, /accessToken/);

    // save_cli_config included: the console has no use for it, so the page cannot reach it.
    for (const name of ['Read_session_credential', 'no_such_command', 'save_cli_config']) {
      const notFound = await invoke(name, {});
      assert.equal(notFound.ok, false);
      assert.match(notFound.error, new RegExp(name));
    }
  });

  test('open_external_url refuses anything but web addresses and opens those in the system browser', async () => {
    for (const url of ['file:///etc/passwd', 'tarvel-buyer-cluster://sso/result?ok=1', 'javascript:alert(1)']) {
      const refused = await invoke('open_external_url', { url });
      assert.equal(refused.ok, false, url);
      assert.match(refused.error, /only http and https/);
    }
    assert.equal((await invoke('open_external_url', { url: 42 })).ok, false);
    assert.deepEqual(await invoke('open_external_url', { url: 'https://downloads.example.com/lightpanda.tar.gz' }), {
      ok: true,
      value: null,
    });
    await waitFor('the system browser', () =>
      openedUrls().includes('https://downloads.example.com/lightpanda.tar.gz'),
    );
  });

  test('the window never leaves the app origin: a web address opens in the system browser instead', async () => {
    const before = await page.currentUrl();
    const sso = 'http://localhost:4200/api/v1/auth/sso/feishu/authorize?returnTo=tarvel-app%3A%2F%2Flocalhost&slug=demo&app=buyer-cluster';
    await page.execute('window.location.href = arguments[0];', sso);
    await waitFor('the SSO address in the system browser', () => openedUrls().includes(sso));
    assert.equal(await page.currentUrl(), before);
    assert.equal(await page.execute('return typeof window.__TARVEL_SHELL__;'), 'object');
  });
});
