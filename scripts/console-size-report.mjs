#!/usr/bin/env node
// Size report of the console's production build, checked against console/size-budget.json:
// the scripts each group of screens needs (raw and gzip -9), and the largest chunk. Exits 1
// when a budget is exceeded.
//
//   node scripts/console-size-report.mjs [dist directory] [budget file]
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

/** The manifest keys of `modules` and of every chunk they import statically. */
export function staticClosure(manifest, modules) {
  const seen = new Set();
  const visit = (key) => {
    if (seen.has(key)) return;
    const chunk = manifest[key];
    if (!chunk) throw new Error(`"${key}" is not in the build manifest (renamed or no longer a chunk of its own?)`);
    seen.add(key);
    for (const imported of chunk.imports ?? []) visit(imported);
  };
  for (const module of modules) visit(module);
  return seen;
}

/** The scripts an HTML document loads or preloads, as paths below the build directory. */
export function documentScripts(html) {
  const scripts = [];
  for (const tag of html.match(/<(script|link)\b[^>]*>/g) ?? []) {
    const isScript = tag.startsWith("<script") && /type=["']module["']/.test(tag);
    const isPreload = tag.startsWith("<link") && /rel=["']modulepreload["']/.test(tag);
    const address = /(?:src|href)=["']([^"']+\.js)["']/.exec(tag)?.[1];
    if ((isScript || isPreload) && address) scripts.push(address.replace(/^\//, ""));
  }
  return scripts;
}

/**
 * Every group's files with their sizes, and what breaks the budget.
 * `sizeOf(file)` gives { raw, gzip } of a built file; `allFiles` is every script of the build.
 */
export function checkBudgets({ manifest, html, budget, sizeOf, allFiles }) {
  const loadedBy = new Map();
  const groups = [];
  const failures = [];
  for (const group of budget.groups) {
    const keys = staticClosure(manifest, group.modules);
    let files = new Set([...keys].map((key) => manifest[key].file));
    // The document's own script and preload tags count too, should they name anything else.
    if (group.modules.includes("index.html")) for (const file of documentScripts(html)) files.add(file);
    for (const earlier of group.after ?? []) {
      const before = loadedBy.get(earlier);
      if (!before) throw new Error(`group "${group.name}" comes after "${earlier}", which is not listed before it`);
      files = new Set([...files].filter((file) => !before.has(file)));
    }
    loadedBy.set(group.name, new Set([...files, ...(group.after ?? []).flatMap((earlier) => [...loadedBy.get(earlier)])]));
    const sized = [...files].map((file) => ({ file, ...sizeOf(file) })).sort((a, b) => b.gzip - a.gzip);
    const total = { raw: sized.reduce((sum, file) => sum + file.raw, 0), gzip: sized.reduce((sum, file) => sum + file.gzip, 0) };
    const limit = group.maxGzipBytes ?? null;
    if (limit !== null && total.gzip > limit) failures.push(`${group.name}: ${total.gzip} B gzip, budget ${limit} B`);
    groups.push({ name: group.name, after: group.after ?? [], files: sized, total, limit });
  }
  const largest = allFiles.map((file) => ({ file, ...sizeOf(file) })).sort((a, b) => b.raw - a.raw)[0] ?? null;
  if (largest && largest.raw > budget.maxChunkRawBytes) failures.push(`${largest.file}: ${largest.raw} B raw, no chunk may exceed ${budget.maxChunkRawBytes} B`);
  return { groups, largest, failures };
}

const kB = (bytes) => `${(bytes / 1000).toFixed(1)} kB`.padStart(10);

export function formatReport({ groups, largest, failures }, maxChunkRawBytes) {
  const lines = ["Console scripts (production build; kB = 1000 B; gzip -9)"];
  for (const group of groups) {
    const after = group.after.length ? ` (beyond ${group.after.join(", ")})` : "";
    lines.push("", `${group.name}${after}: ${group.files.length} scripts`);
    for (const file of group.files) lines.push(`  ${path.basename(file.file).padEnd(44)} ${kB(file.raw)} raw ${kB(file.gzip)} gzip`);
    const verdict = group.limit === null ? "no budget" : group.total.gzip <= group.limit ? `within budget ${kB(group.limit).trim()}` : `OVER BUDGET ${kB(group.limit).trim()}`;
    lines.push(`  ${"total".padEnd(44)} ${kB(group.total.raw)} raw ${kB(group.total.gzip)} gzip   ${verdict}`);
  }
  if (largest) lines.push("", `largest chunk: ${path.basename(largest.file)} ${kB(largest.raw).trim()} raw (limit ${kB(maxChunkRawBytes).trim()})`);
  lines.push("", failures.length ? `FAILED: ${failures.join("; ")}` : "all script budgets kept");
  return lines.join("\n");
}

function main() {
  const dist = path.resolve(process.argv[2] ?? path.join(repoRoot, "console/dist"));
  const budgetFile = path.resolve(process.argv[3] ?? path.join(repoRoot, "console/size-budget.json"));
  const budget = JSON.parse(readFileSync(budgetFile, "utf8"));
  const manifest = JSON.parse(readFileSync(path.join(dist, ".vite/manifest.json"), "utf8"));
  const html = readFileSync(path.join(dist, "index.html"), "utf8");
  const sizes = new Map();
  const sizeOf = (file) => {
    if (!sizes.has(file)) {
      const bytes = readFileSync(path.join(dist, file));
      sizes.set(file, { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length });
    }
    return sizes.get(file);
  };
  const allFiles = [...new Set(Object.values(manifest).map((chunk) => chunk.file))].filter((file) => file.endsWith(".js"));
  const result = checkBudgets({ manifest, html, budget, sizeOf, allFiles });
  console.log(formatReport(result, budget.maxChunkRawBytes));
  process.exitCode = result.failures.length ? 1 : 0;
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) main();
