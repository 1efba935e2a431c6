// The main window under a window manager that frames it (openbox): the title bar only exists once
// the window is shown, and the window must still end up centred with its frame counted.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { WebDriverSession, waitFor } from './webdriver.mjs';

const binDir = process.env.TARVEL_BIN_DIR ?? path.resolve(import.meta.dirname, '../../../build/release/bin');
const windowTitle = 'Tarvel Buyer Cluster — 远端浏览器集群运维控制台';
const scratch = mkdtempSync(path.join(tmpdir(), 'tarvel-desktop-framed-'));
const env = {
  ...process.env,
  HOME: scratch,
  TARVEL_SESSION_RUNTIME_DIR: path.join(scratch, 'runtime'),
  GTK_USE_PORTAL: '0',
  NO_AT_BRIDGE: '1',
};

const screen = () => {
  const line = execFileSync('xwininfo', ['-root'], { encoding: 'utf8' });
  return { width: Number(/Width: (\d+)/.exec(line)[1]), height: Number(/Height: (\d+)/.exec(line)[1]) };
};
// The outer rectangle of the main window: the client window grown by the frame the window
// manager announces (borders and title bar).
const frame = () => {
  const info = execFileSync('xwininfo', ['-name', windowTitle], { encoding: 'utf8' });
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  const id = /Window id: (0x[0-9a-f]+)/.exec(info)[1];
  const extents = /= (\d+), (\d+), (\d+), (\d+)/.exec(
    execFileSync('xprop', ['-id', id, '_NET_FRAME_EXTENTS'], { encoding: 'utf8' }),
  );
  const [left, right, top, bottom] = extents ? extents.slice(1).map(Number) : [0, 0, 0, 0];
  return {
    x: number('Absolute upper-left X') - left,
    y: number('Absolute upper-left Y') - top,
    width: number('Width') + left + right,
    height: number('Height') + top + bottom,
  };
};

let windowManager;
let page;

describe('window fit under a window manager', () => {
  before(async () => {
    mkdirSync(env.TARVEL_SESSION_RUNTIME_DIR, { mode: 0o700 });
    windowManager = spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' });
    await waitFor('the window manager', () =>
      /window id #/.test(execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { encoding: 'utf8' })),
    );
    page = await WebDriverSession.start({ binary: path.join(binDir, 'tarvel-buyer-cluster'), env });
  });

  after(async () => {
    await page?.quit();
    windowManager?.kill('SIGTERM');
  });

  test('the framed window is centred in the work area, its title bar counted', async () => {
    const { width, height } = screen();
    const placed = await waitFor('a framed, centred window', () => {
      const outer = frame();
      const framed = outer.height > 900;
      const centred = Math.abs(2 * outer.x + outer.width - width) <= 1 && Math.abs(2 * outer.y + outer.height - height) <= 1;
      return framed && centred && outer;
    }, 15000).catch(() => frame());
    assert.ok(placed.height > 900, `the window manager framed the window: ${JSON.stringify(placed)}`);
    assert.ok(Math.abs(2 * placed.y + placed.height - height) <= 1, `vertically centred: ${JSON.stringify(placed)}`);
    assert.ok(Math.abs(2 * placed.x + placed.width - width) <= 1, `horizontally centred: ${JSON.stringify(placed)}`);
  });
});
