import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { checkBudgets, documentScripts, staticClosure } from "../../scripts/console-size-report.mjs";

// A tiny build: the entry imports a shared chunk; the dashboard imports it too, plus a chart.
const manifest = {
  "index.html": { file: "assets/index.js", isEntry: true, imports: ["_shared.js"], dynamicImports: ["pages/Dashboard.tsx"] },
  "_shared.js": { file: "assets/shared.js" },
  "pages/Dashboard.tsx": { file: "assets/Dashboard.js", isDynamicEntry: true, imports: ["_shared.js", "_chart.js"] },
  "_chart.js": { file: "assets/chart.js" },
};
const html = '<script type="module" crossorigin src="/assets/index.js"></script><link rel="modulepreload" crossorigin href="/assets/shared.js">';
const gzipSizes = { "assets/index.js": 100, "assets/shared.js": 50, "assets/Dashboard.js": 30, "assets/chart.js": 200 };
const sizeOf = (file) => ({ raw: gzipSizes[file] * 3, gzip: gzipSizes[file] });
const allFiles = Object.keys(gzipSizes);

const budgetWith = ({ signIn = 150, dashboard = 230, maxChunkRawBytes = 600 } = {}) => ({
  maxChunkRawBytes,
  groups: [
    { name: "sign-in", modules: ["index.html"], maxGzipBytes: signIn },
    { name: "dashboard", modules: ["pages/Dashboard.tsx"], after: ["sign-in"], maxGzipBytes: dashboard },
  ],
});

describe("script budgets", () => {
  test("a group counts its static imports once, and leaves out what an earlier group loaded", () => {
    const result = checkBudgets({ manifest, html, budget: budgetWith(), sizeOf, allFiles });
    assert.deepEqual(result.failures, []);
    const [signIn, dashboard] = result.groups;
    assert.deepEqual(signIn.files.map((f) => f.file).sort(), ["assets/index.js", "assets/shared.js"]);
    assert.equal(signIn.total.gzip, 150);
    assert.deepEqual(dashboard.files.map((f) => f.file).sort(), ["assets/Dashboard.js", "assets/chart.js"]);
    assert.equal(dashboard.total.gzip, 230);
    assert.equal(result.largest.file, "assets/chart.js");
  });

  const overruns = [
    { case: "sign-in one byte over", budget: budgetWith({ signIn: 149 }), failure: /^sign-in: 150 B gzip, budget 149 B$/ },
    { case: "dashboard one byte over", budget: budgetWith({ dashboard: 229 }), failure: /^dashboard: 230 B gzip/ },
    { case: "a chunk over the raw limit", budget: budgetWith({ maxChunkRawBytes: 599 }), failure: /^assets\/chart\.js: 600 B raw/ },
  ];
  for (const { case: name, budget, failure } of overruns) {
    test(`${name} fails`, () => {
      const { failures } = checkBudgets({ manifest, html, budget, sizeOf, allFiles });
      assert.equal(failures.length, 1);
      assert.match(failures[0], failure);
    });
  }

  test("a script the document loads outside the manifest graph still counts", () => {
    const withExtra = `${html}<link rel="modulepreload" href="/assets/chart.js">`;
    const { groups } = checkBudgets({ manifest, html: withExtra, budget: budgetWith({ signIn: 1000 }), sizeOf, allFiles });
    assert.equal(groups[0].total.gzip, 350);
  });

  test("a budget naming a module the build no longer has is an error, not a pass", () => {
    assert.throws(() => staticClosure(manifest, ["pages/Gone.tsx"]), /"pages\/Gone.tsx" is not in the build manifest/);
  });
});

test("the document's module scripts and preloads are read, other tags are not", () => {
  const page =
    '<link rel="icon" href="/assets/logo.svg"><link rel="stylesheet" href="/assets/a.css">' +
    '<script type="module" src="/assets/index.js"></script><link rel="modulepreload" href="/assets/b.js"><script src="/legacy.js"></script>';
  assert.deepEqual(documentScripts(page), ["assets/index.js", "assets/b.js"]);
});
