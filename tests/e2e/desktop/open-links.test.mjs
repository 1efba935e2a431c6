// Open links and system notifications of the desktop program, signed in to a real control plane
// (the simulator): a link the program starts with opens its view after sign-in, a link of a
// later launch opens in the running window, and a notification reaches the session bus.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import path from 'node:path';
import { binDir, scratchEnvironment, signIn, startSimulator } from './desktop-fixture.mjs';
import { WebDriverSession, waitFor } from './webdriver.mjs';

const program = path.join(binDir, 'tarvel-buyer-cluster');
const { env } = scratchEnvironment('tarvel-desktop-links-');

const openLink = (consolePath) => `tarvel-buyer-cluster://open?path=${encodeURIComponent(consolePath)}`;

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

const whereScript = `return location.pathname + location.search;`;

let page;
let simulator;
let bus;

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
    await signIn(page);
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
