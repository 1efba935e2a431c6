// WebKit's web processes run in their bubblewrap sandbox where the machine allows it, with the
// console, its page bridge and its fonts all still there; where it does not, the program still
// opens and says once why it runs without one.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { instanceRunning } from './desktop-fixture.mjs';
import { WebDriverSession, waitFor } from './webdriver.mjs';

const binDir = process.env.TARVEL_BIN_DIR ?? path.resolve(import.meta.dirname, '../../../build/release/bin');
const program = path.join(binDir, 'tarvel-buyer-cluster');
const scratch = mkdtempSync(path.join(tmpdir(), 'tarvel-desktop-sandbox-'));
const env = {
  ...process.env,
  HOME: scratch,
  XDG_DATA_HOME: path.join(scratch, 'data'),
  XDG_CACHE_HOME: path.join(scratch, 'cache'),
  TARVEL_SESSION_RUNTIME_DIR: path.join(scratch, 'runtime'),
  GTK_USE_PORTAL: '0',
  NO_AT_BRIDGE: '1',
};
delete env.WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS;
delete env.TARVEL_DEBUG_LOG;
mkdirSync(env.TARVEL_SESSION_RUNTIME_DIR, { mode: 0o700 });

// The namespaces a web process sandbox needs, asked of the machine the way the program asks.
const sandboxArgs = ['--ro-bind', '/', '/', '--dev', '/dev', '--proc', '/proc', '--unshare-pid', '--unshare-net',
  '--unshare-ipc', '--unshare-uts', '--die-with-parent', 'true'];
const machineAllowsSandbox = spawnSync('/usr/bin/bwrap', sandboxArgs).status === 0;

function processTree() {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(ppid, [...(children.get(ppid) ?? []), Number(name)]);
    } catch {
      // gone meanwhile
    }
  }
  return children;
}

function descendantsOf(pid) {
  const tree = processTree();
  const found = [];
  const queue = [...(tree.get(pid) ?? [])];
  while (queue.length) {
    const next = queue.shift();
    found.push(next);
    queue.push(...(tree.get(next) ?? []));
  }
  return found;
}

const commOf = (pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
const pidNamespaceOf = (pid) => readlinkSync(`/proc/${pid}/ns/pid`);

describe('web process sandbox', () => {
  let page;
  before(async () => {
    page = await WebDriverSession.start({ binary: program, env });
  });
  after(async () => {
    await page?.quit();
  });

  test('the console, its bridge and its fonts load in a web process that runs sandboxed', async (t) => {
    await waitFor('the console to render', () =>
      page.execute(`return document.querySelector('#root')?.childElementCount > 0;`),
    );
    assert.equal(await page.execute('return typeof window.__TARVEL_SHELL__;'), 'object');
    // The two faces the console asks for are told apart only if the sandbox lets fonts in;
    // otherwise both fall back to the same face.
    const widths = await page.execute(
      `const context = document.createElement('canvas').getContext('2d');
       return ['"JetBrains Mono"', '"Noto Sans CJK SC"'].map((face) => {
         context.font = '20px ' + face + ', serif';
         return context.measureText('iiiiiiiiii').width;
       });`,
    );
    assert.notEqual(widths[0], widths[1], `${widths}`);

    if (!machineAllowsSandbox) {
      t.skip('this machine cannot set up the sandbox');
      return;
    }
    const [programPid] = page.programPids();
    const webProcesses = descendantsOf(programPid).filter((pid) => commOf(pid).startsWith('WebKitWebProces'));
    assert.ok(webProcesses.length > 0, 'no web process found');
    for (const pid of webProcesses) {
      assert.notEqual(pidNamespaceOf(pid), pidNamespaceOf(programPid), `web process ${pid} is not sandboxed`);
    }
  });
});

describe('a machine without user namespaces', () => {
  test('the program still opens the console and says once that it runs without the sandbox', async (t) => {
    // Where the machine allows the sandbox, a namespace of its own takes that away: no new
    // namespaces, no capabilities.
    const noUserNamespaces = ['--dev-bind', '/', '/', '--unshare-user', '--disable-userns', '--cap-drop', 'ALL',
      '--die-with-parent', '--', program];
    if (machineAllowsSandbox && spawnSync('/usr/bin/bwrap', [...noUserNamespaces.slice(0, -1), 'true']).status !== 0) {
      t.skip('bwrap cannot take user namespaces away here');
      return;
    }
    // A program still running from before would take this launch's arguments and end it.
    await waitFor('no running instance', async () => !(await instanceRunning()));
    const [command, args] = machineAllowsSandbox ? ['/usr/bin/bwrap', noUserNamespaces] : [program, []];
    const child = spawn(command, [...args, '--debug-log'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    child.stderr.on('data', (chunk) => (log += chunk));
    const exited = new Promise((resolve) => child.on('exit', resolve));
    try {
      await waitFor('the page in the debug log', () => /page: loaded/.test(log), 60000);
    } finally {
      child.kill('SIGTERM');
      await exited;
    }
    const notices = log.split('\n').filter((line) => line.startsWith('tarvel-buyer-cluster: the web content runs without a sandbox: '));
    assert.equal(notices.length, 1, log);
    assert.match(log, /\] web sandbox: off \(.+\)\n/);
  });
});
