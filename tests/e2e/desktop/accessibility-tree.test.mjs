// What a screen reader hears in the desktop program: the roles and names that WebKit's
// accessibility tree gives the sign-in screen and the SSO result screen, read through
// WebDriver's computed role and label.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { binDir, instanceRunning, scratchEnvironment } from './desktop-fixture.mjs';
import { WebDriverSession, waitFor } from './webdriver.mjs';

const { env } = scratchEnvironment('tarvel-desktop-a11y-');

let page;

/** Role and name of the first element matching `selector`, as the accessibility tree has them. */
async function heard(selector) {
  const found = await page.command('POST', '/element', { using: 'css selector', value: selector });
  const id = Object.values(found)[0];
  const [role, label] = await Promise.all([
    page.command('GET', `/element/${id}/computedrole`),
    page.command('GET', `/element/${id}/computedlabel`),
  ]);
  return { role, label: label.trim() };
}

describe('accessibility tree of the desktop program', () => {
  before(async () => {
    mkdirSync(env.TARVEL_SESSION_RUNTIME_DIR, { recursive: true, mode: 0o700 });
    page = await WebDriverSession.start({ binary: path.join(binDir, 'tarvel-buyer-cluster'), env });
  });
  after(async () => {
    await page?.quit();
    // The next test file's program must find no running instance to hand over to.
    await waitFor('the application id to be released', async () => !(await instanceRunning()));
  });

  test('the sign-in screen: fields by their labels, buttons by their texts', async () => {
    await waitFor('the sign-in form', () => page.execute(`return !!document.querySelector('form button[type="submit"]');`), 30000);
    const field = (id) => `input[id="${id}"]`;
    const ids = await page.execute(
      `return [...document.querySelectorAll('form input')].map((input) => input.id).filter(Boolean);`,
    );
    const fields = [];
    for (const id of ids) fields.push(await heard(field(id)));
    // Company, account and password, each a text field named by its visible label.
    assert.deepEqual(
      fields.map(({ label }) => label),
      ['公司', '账号', '密码'],
    );
    assert.ok(fields.every(({ role }) => role === 'textbox'), JSON.stringify(fields));
    assert.deepEqual(await heard('form button[type="submit"]'), { role: 'button', label: '登录' });
    assert.deepEqual(await heard('form button[aria-label="显示密码"]'), { role: 'button', label: '显示密码' });
    assert.equal((await heard('main')).role, 'main');
  });

  test('the SSO result screen: its outcome is a heading, its way back a button', async () => {
    // Within the page, as the console's own router would go there.
    await page.execute(`history.pushState(null, '', '/sso/result?ok=0&reason=sso_denied'); dispatchEvent(new PopStateEvent('popstate'));`);
    await waitFor('the SSO result', () => page.execute(`return !!document.querySelector('main h1') && !!document.querySelector('main button');`), 30000);
    const heading = await heard('main h1');
    assert.equal(heading.role, 'heading');
    assert.ok(heading.label.length > 0, 'the outcome is read out');
    assert.deepEqual(await heard('main button'), { role: 'button', label: '返回登录' });
  });
});
