// The release build refuses to be driven: --automation is accepted only by the test build.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';

const releaseBin =
  process.env.TARVEL_RELEASE_BIN_DIR ?? path.resolve(import.meta.dirname, '../../../build/release/bin');

test('the release program refuses --automation and exits without a window', async () => {
  const result = await new Promise((resolve) =>
    execFile(path.join(releaseBin, 'tarvel-buyer-cluster'), ['--automation'], { timeout: 10000 }, (error, stdout, stderr) =>
      resolve({ code: error ? error.code : 0, stderr }),
    ),
  );
  assert.equal(result.code, 1);
  assert.match(result.stderr, /--automation is not available in this build/);
});
