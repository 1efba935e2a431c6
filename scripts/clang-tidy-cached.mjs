#!/usr/bin/env node
// clang-tidy over the given sources, skipping every source whose last check came out clean and
// whose input has not changed since. The input of one check is: the source's preprocessed text
// (system headers included), the raw text of every project file it reads (macros, comments and
// NOLINT markers are gone after preprocessing), its compile flags, the clang-tidy version and the
// configuration. Only clean results are remembered, so a finding is reported again on every run.
// The memory lives outside the clone (TARVEL_TIDY_CACHE, default ~/.cache/tarvel/clang-tidy), so
// fresh clones on one machine share it; paths are taken relative to the clone.
//
//   node scripts/clang-tidy-cached.mjs --db <build dir> --jobs N [--tidy clang-tidy-19] file...
import { createHash } from "node:crypto";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [, value] = args.splice(at, 2);
  return value;
};
const db = resolve(option("--db", "build/asan"));
const jobs = Number(option("--jobs", "2"));
const tidy = option("--tidy", "clang-tidy-19");
const preprocessor = option("--preprocessor", "clang++-19");
const extraArg = "--extra-arg=-Wno-unknown-warning-option";
const files = args.map((f) => resolve(f));
const cacheDir = process.env.TARVEL_TIDY_CACHE ?? join(process.env.XDG_CACHE_HOME ?? join(homedir(), ".cache"), "tarvel", "clang-tidy");

function run(command, commandArgs, options = {}) {
  return new Promise((done) => {
    execFile(command, commandArgs, { maxBuffer: 512 * 1024 * 1024, ...options }, (error, stdout, stderr) =>
      done({ code: error ? (error.code ?? 1) : 0, stdout, stderr }),
    );
  });
}

// Splits a compile command as the shell would for the simple quoting CMake writes.
function splitCommand(command) {
  return command.match(/(?:[^\s"']+|"(?:\\.|[^"])*"|'[^']*')+/g).map((word) => word.replace(/^"(.*)"$/s, "$1").replace(/\\"/g, '"'));
}

const entries = new Map(
  JSON.parse(readFileSync(join(db, "compile_commands.json"), "utf8")).map((e) => [resolve(e.directory, e.file), e]),
);
const rootPattern = new RegExp(root.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"), "g");
const fixedPart = createHash("sha256")
  .update((await run(tidy, ["--version"])).stdout)
  .update(readFileSync(join(root, ".clang-tidy")))
  .update(extraArg)
  .digest("hex");

// The key of one source, or null when it cannot be preprocessed (then it is always checked).
async function keyOf(file) {
  const entry = entries.get(file);
  if (!entry) return null;
  const words = entry.arguments ?? splitCommand(entry.command);
  const flags = [];
  for (let i = 1; i < words.length; i++) {
    if (words[i] === "-o") i++;
    else if (words[i] !== "-c" && resolve(entry.directory, words[i]) !== file) flags.push(words[i]);
  }
  const pre = await run(preprocessor, [...flags, "-Wno-unknown-warning-option", "-E", file], { cwd: entry.directory });
  if (pre.code !== 0) return null;
  const hash = createHash("sha256").update(fixedPart).update(flags.join("\0").replace(rootPattern, "<root>"));
  const projectFiles = new Set();
  const body = [];
  for (const line of pre.stdout.split("\n")) {
    const marker = /^# \d+ "(.*)"/.exec(line);
    if (marker) {
      const path = resolve(entry.directory, marker[1]);
      if (path.startsWith(root + "/") && existsSync(path)) projectFiles.add(path);
    } else body.push(line);
  }
  hash.update(body.join("\n").replace(rootPattern, "<root>"));
  for (const path of [...projectFiles].sort()) hash.update(`\0${relative(root, path)}\0`).update(readFileSync(path));
  return hash.digest("hex");
}

async function inParallel(items, work) {
  const results = new Array(items.length);
  let next = 0;
  await Promise.all(
    Array.from({ length: Math.max(1, jobs) }, async () => {
      while (next < items.length) {
        const at = next++;
        results[at] = await work(items[at]);
      }
    }),
  );
  return results;
}

mkdirSync(cacheDir, { recursive: true });
const keys = await inParallel(files, keyOf);
const toCheck = files.map((file, i) => ({ file, key: keys[i] })).filter(({ key }) => !key || !existsSync(join(cacheDir, key)));

let failed = 0;
await inParallel(toCheck, async ({ file, key }) => {
  const result = await run(tidy, ["-p", db, "--quiet", extraArg, file]);
  // clang-tidy prints "N warnings generated" for suppressed system-header warnings on stderr.
  if (result.code === 0) {
    if (key) writeFileSync(join(cacheDir, key), "");
  } else {
    failed++;
    process.stdout.write(`${result.stdout}${result.stderr}`);
  }
});
const reused = files.length - toCheck.length;
if (failed) {
  console.log(`lint: clang-tidy found faults in ${failed} of ${files.length} files`);
  process.exit(1);
}
console.log(`lint: clang-tidy clean (${files.length} files; ${toCheck.length} checked, ${reused} unchanged since a clean check)`);
