// The main window on a screen wider than its monitor (run by scripts/test.d/60-e2e-desktop on a
// 3520x1080 Xvfb screen whose first 1920 pixels are one monitor): fitted and centred in that
// monitor's work area, not in the screen, and left alone when moved within the monitor.
// (Xvfb cannot show GTK a second monitor, so refits on a change of monitor are not driven here.)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { WebDriverSession, waitFor } from './webdriver.mjs';

const binDir = process.env.TARVEL_BIN_DIR ?? path.resolve(import.meta.dirname, '../../../build/release/bin');
const scratch = mkdtempSync(path.join(tmpdir(), 'tarvel-desktop-fit-'));
const env = {
  ...process.env,
  HOME: scratch,
  TARVEL_SESSION_RUNTIME_DIR: path.join(scratch, 'runtime'),
  GTK_USE_PORTAL: '0',
  NO_AT_BRIDGE: '1',
};

let page;
const rect = () => page.command('GET', '/window/rect');
const moveTo = (x, y) => page.command('POST', '/window/rect', { x, y });
const placement = ({ x, y, width, height }) => ({ x, y, width, height });
async function expectPlacement(what, expected) {
  try {
    await waitFor(what, async () => JSON.stringify(placement(await rect())) === JSON.stringify(expected), 5000);
  } catch {
    assert.deepEqual(placement(await rect()), expected, what);
  }
}

describe('window fit', () => {
  before(async () => {
    mkdirSync(env.TARVEL_SESSION_RUNTIME_DIR, { mode: 0o700 });
    // The screen's only output becomes a monitor covering its left 1920 pixels.
    execFileSync('xrandr', ['--setmonitor', 'left', '1920/508x1080/286+0+0', 'screen']);
    page = await WebDriverSession.start({ binary: path.join(binDir, 'tarvel-buyer-cluster'), env });
  });

  after(async () => {
    await page?.quit();
  });

  test('starts at its initial size, centred in the first monitor', async () => {
    await expectPlacement('the start-up fit', { x: 240, y: 90, width: 1440, height: 900 });
  });

  test('moving within one monitor leaves position and size alone', async () => {
    await moveTo(100, 60);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.deepEqual(placement(await rect()), { x: 100, y: 60, width: 1440, height: 900 });
  });
});
