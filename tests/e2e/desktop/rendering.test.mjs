// How the program sets up its web view's rendering: it chooses compositing from the machine
// (none where pages are painted in software), the switch and WebKit's own variable override
// that, and --debug-log shows the start-up steps with their times.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { instanceRunning } from './desktop-fixture.mjs';
import { waitFor } from './webdriver.mjs';

const binDir = process.env.TARVEL_BIN_DIR ?? path.resolve(import.meta.dirname, '../../../build/release/bin');
const program = path.join(binDir, 'tarvel-buyer-cluster');
const scratch = mkdtempSync(path.join(tmpdir(), 'tarvel-desktop-rendering-'));
const baseEnv = {
  ...process.env,
  HOME: scratch,
  XDG_DATA_HOME: path.join(scratch, 'data'),
  XDG_CACHE_HOME: path.join(scratch, 'cache'),
  TARVEL_SESSION_RUNTIME_DIR: path.join(scratch, 'runtime'),
  GTK_USE_PORTAL: '0',
  NO_AT_BRIDGE: '1',
};
delete baseEnv.WEBKIT_DISABLE_COMPOSITING_MODE;
delete baseEnv.TARVEL_DEBUG_LOG;
mkdirSync(baseEnv.TARVEL_SESSION_RUNTIME_DIR, { mode: 0o700 });

const hasRenderNode = (() => {
  try {
    return readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch {
    return false;
  }
})();

// Starts the program, waits until its debug log shows `until`, lets `inspect` look at the running
// process, and closes it.
async function startupLog(args, extraEnv = {}, until = /page: loaded[\s\S]*view drawn/, inspect = () => {}) {
  const child = spawn(program, args, { env: { ...baseEnv, ...extraEnv }, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (chunk) => (log += chunk));
  const exited = new Promise((resolve) => child.on('exit', resolve));
  try {
    await waitFor(`${until} in the debug log`, () => until.test(log), 60000);
    await inspect(child.pid);
  } finally {
    child.kill('SIGTERM');
    await exited;
    // The next launch must find no running instance to hand over to.
    await waitFor('the application id to be released', async () => !(await instanceRunning()));
  }
  return log;
}

const timedLine = /^\[startup \+\d+\.\dms\] /;

describe('rendering set-up', () => {
  test('a mistyped --compositing value stops the program before it opens anything', async () => {
    const result = await new Promise((resolve) =>
      execFile(program, ['--compositing=gpu'], { env: baseEnv, timeout: 10000 }, (error, _stdout, stderr) =>
        resolve({ code: error ? error.code : 0, stderr }),
      ),
    );
    assert.equal(result.code, 1);
    assert.match(result.stderr, /unknown value for --compositing: "gpu" \(use auto, on or off\)/);
  });

  test('by default compositing follows the machine, and the debug log times every step', async () => {
    const log = await startupLog(['--debug-log']);
    const lines = log.split('\n').filter((line) => line.startsWith('[startup'));
    assert.ok(lines.every((line) => timedLine.test(line)), log);
    const steps = lines.map((line) => line.replace(timedLine, ''));
    assert.ok(
      steps.includes(hasRenderNode ? 'compositing: webkit-default (GPU render node present)' : 'compositing: never (no GPU render node)'),
      log,
    );
    // In the order they happen, each after the one before.
    const order = ['display open', 'web context ready', 'main window shown', 'page: committed', 'page: loaded'];
    const at = order.map((step) => steps.indexOf(step));
    assert.ok(at.every((index, i) => index >= 0 && (i === 0 || index > at[i - 1])), log);
    const times = lines.map((line) => Number(/\+(\d+\.\d)ms/.exec(line)[1]));
    assert.deepEqual(times, [...times].sort((a, b) => a - b));
  });

  test('painted in software, the program loads no GL driver of its own', async (t) => {
    if (hasRenderNode) {
      t.skip('this machine has a GPU render node');
      return;
    }
    let programMaps = '';
    await startupLog(['--debug-log'], {}, undefined, (pid) => {
      programMaps = readFileSync(`/proc/${pid}/maps`, 'utf8');
    });
    // Mesa's drivers (and the LLVM they load) stay out of the window's process; the page is drawn.
    assert.doesNotMatch(programMaps, /\/dri\/|libLLVM|libGLX_mesa|libEGL_mesa/);
  });

  test("the switch beats WebKit's variable, which beats the machine", async () => {
    const decided = /\] compositing: .*\n[\s\S]*web context ready/;
    const switched = await startupLog(['--debug-log', '--compositing=on'], { WEBKIT_DISABLE_COMPOSITING_MODE: '1' }, decided);
    assert.match(switched, /\] compositing: always \(--compositing=on\)\n/);
    const variable = await startupLog([], { TARVEL_DEBUG_LOG: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '1' }, decided);
    assert.match(variable, /\] compositing: never \(WEBKIT_DISABLE_COMPOSITING_MODE\)\n/);
  });
});
