// The desktop program with the console signed in to a real control plane (the simulator): the
// console runs under its content security policy without breaking it, a log export lands in
// the user's download folder, and signing out ends the sign-in on the server.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { apiBase, binDir, scratchEnvironment, signIn, startSimulator } from './desktop-fixture.mjs';
import { WebDriverSession, waitFor } from './webdriver.mjs';

const { scratch, env } = scratchEnvironment('tarvel-desktop-signed-in-');
const downloads = path.join(scratch, 'exports');
// The user's download folder, as the desktop's user-dirs.dirs names it.
mkdirSync(env.XDG_CONFIG_HOME);
writeFileSync(path.join(env.XDG_CONFIG_HOME, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="$HOME/exports"\n`);

const dashboardNumbersScript = `
  const cards = document.querySelector('[data-testid="summary-cards"]');
  return !!cards && cards.children.length > 0 &&
    [...cards.children].every((tile) => /\\d/.test(tile.textContent ?? ''));`;

let page;
let simulator;

const violations = () => page.execute('return window.__e2eViolations;');

describe('the signed-in console in the desktop program', () => {
  before(async () => {
    simulator = await startSimulator();
    page = await WebDriverSession.start({ binary: path.join(binDir, 'tarvel-buyer-cluster'), env });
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
    await signIn(page);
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
