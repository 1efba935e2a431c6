// Compares two heap snapshots of the same page (bench/scale/heapSnapshots.mjs), taken in one
// session so that an object keeps its id across them.
//
//   node bench/scale/heapCompare.mjs <earlier.heapsnapshot> <later.heapsnapshot> [--top 25] [--paths 3]
//
// Prints the self size by kind (compiled code, JS objects, strings, the browser's own objects)
// in each snapshot; by constructor (or kind of object for strings, arrays, closures and the
// engine's own): the count and self size in each snapshot and the difference, largest growth
// first; then the objects of the later snapshot that the earlier one did not have, grouped the
// same way, each group with the retaining paths of a few of its objects (who keeps them alive)
// towards a root. Objects made anew by every render (hook lists, props) show up there too: a
// group that also grows in the by-constructor table is the one to follow.
import { readFile } from "node:fs/promises";
import { parseArgs } from "node:util";

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: { top: { type: "string", default: "25" }, paths: { type: "string", default: "3" } },
});
if (positionals.length !== 2) {
  console.error("usage: heapCompare.mjs <earlier.heapsnapshot> <later.heapsnapshot>");
  process.exit(2);
}
const top = Number(values.top);
const pathsPerGroup = Number(values.paths);

async function load(file) {
  const raw = JSON.parse(await readFile(file, "utf8"));
  const { meta } = raw.snapshot;
  const nodeFields = meta.node_fields;
  const edgeFields = meta.edge_fields;
  const snapshot = {
    nodes: raw.nodes,
    edges: raw.edges,
    strings: raw.strings,
    nodeTypes: meta.node_types[0],
    edgeTypes: meta.edge_types[0],
    nf: nodeFields.length,
    ef: edgeFields.length,
    type: nodeFields.indexOf("type"),
    name: nodeFields.indexOf("name"),
    id: nodeFields.indexOf("id"),
    size: nodeFields.indexOf("self_size"),
    edgeCount: nodeFields.indexOf("edge_count"),
    edgeType: edgeFields.indexOf("type"),
    edgeName: edgeFields.indexOf("name_or_index"),
    edgeTo: edgeFields.indexOf("to_node"),
  };
  snapshot.count = snapshot.nodes.length / snapshot.nf;
  // The first edge of each node, so its edges can be walked and retainers found.
  snapshot.firstEdge = new Uint32Array(snapshot.count + 1);
  for (let i = 0, e = 0; i < snapshot.count; i += 1) {
    snapshot.firstEdge[i] = e;
    e += snapshot.nodes[i * snapshot.nf + snapshot.edgeCount] * snapshot.ef;
    snapshot.firstEdge[i + 1] = e;
  }
  return snapshot;
}

// The group an object is counted in: its constructor for objects, its kind for the rest.
function groupOf(s, i) {
  const type = s.nodeTypes[s.nodes[i * s.nf + s.type]];
  const name = s.strings[s.nodes[i * s.nf + s.name]];
  if (type === "object" || type === "native") return name;
  if (type === "closure") return `(closure) ${name || "anonymous"}`;
  if (type === "hidden" || type === "code" || type === "object shape") return `(${type}) ${name.slice(0, 40)}`;
  return `(${type})`;
}

function tally(s, include = () => true) {
  const groups = new Map();
  for (let i = 0; i < s.count; i += 1) {
    if (!include(i)) continue;
    const key = groupOf(s, i);
    const entry = groups.get(key) ?? { count: 0, size: 0, members: [] };
    entry.count += 1;
    entry.size += s.nodes[i * s.nf + s.size];
    if (entry.members.length < 200) entry.members.push(i);
    groups.set(key, entry);
  }
  return groups;
}

function retainersOf(s) {
  const retainers = Array.from({ length: s.count }, () => []);
  for (let i = 0; i < s.count; i += 1) {
    for (let e = s.firstEdge[i]; e < s.firstEdge[i + 1]; e += s.ef) {
      const edgeType = s.edgeTypes[s.edges[e + s.edgeType]];
      if (edgeType === "weak" || edgeType === "shortcut") continue;
      retainers[s.edges[e + s.edgeTo] / s.nf].push([i, e]);
    }
  }
  return retainers;
}

function edgeLabel(s, e) {
  const edgeType = s.edgeTypes[s.edges[e + s.edgeType]];
  const value = s.edges[e + s.edgeName];
  return edgeType === "element" || edgeType === "hidden" ? `[${value}]` : `.${s.strings[value]}`;
}

// A shortest chain of retainers from the object towards the window or a GC root.
function retainingPath(s, retainers, start, depth = 12) {
  const seen = new Set([start]);
  let frontier = [[start, []]];
  for (let d = 0; d < depth && frontier.length > 0; d += 1) {
    const next = [];
    for (const [node, chain] of frontier) {
      for (const [from, e] of retainers[node]) {
        if (seen.has(from)) continue;
        seen.add(from);
        const step = `${groupOf(s, from)}${edgeLabel(s, e)}`;
        const group = groupOf(s, from);
        const longer = [...chain, step];
        if (group.startsWith("Window") || group === "(synthetic)") return longer;
        next.push([from, longer]);
      }
    }
    frontier = next.slice(0, 5000);
  }
  return frontier[0]?.[1] ?? [];
}

const mib = (bytes) => (bytes / 1048576).toFixed(3);
const [earlier, later] = await Promise.all(positionals.map(load));
const before = tally(earlier);
const after = tally(later);
const totalSize = (s) => {
  let sum = 0;
  for (let i = 0; i < s.count; i += 1) sum += s.nodes[i * s.nf + s.size];
  return sum;
};
console.log(`objects ${earlier.count} -> ${later.count}, self size ${mib(totalSize(earlier))} -> ${mib(totalSize(later))} MiB\n`);

// The engine's compiled code grows while functions are optimised, the page's own objects only
// when something keeps them; the browser's own (native) objects are not in the JS heap figure.
function kindsOf(s) {
  const kinds = new Map();
  for (let i = 0; i < s.count; i += 1) {
    const type = s.nodeTypes[s.nodes[i * s.nf + s.type]];
    const kind = type === "code" ? "compiled code" : type === "native" ? "browser (not JS heap)" : type.includes("string") ? "strings" : "JS objects";
    kinds.set(kind, (kinds.get(kind) ?? 0) + s.nodes[i * s.nf + s.size]);
  }
  return kinds;
}
const kindsBefore = kindsOf(earlier);
const kindsAfter = kindsOf(later);
console.log("By kind (MiB):");
console.table([...kindsAfter.keys()].map((kind) => ({ kind, before: +mib(kindsBefore.get(kind) ?? 0), after: +mib(kindsAfter.get(kind)), growth: +mib(kindsAfter.get(kind) - (kindsBefore.get(kind) ?? 0)) })));

const rows = [...new Set([...before.keys(), ...after.keys()])].map((key) => {
  const a = before.get(key) ?? { count: 0, size: 0 };
  const b = after.get(key) ?? { count: 0, size: 0 };
  return { group: key.slice(0, 60), countBefore: a.count, countAfter: b.count, sizeBeforeKiB: Math.round(a.size / 1024), sizeAfterKiB: Math.round(b.size / 1024), growthKiB: Math.round((b.size - a.size) / 1024) };
});
console.log("By group, largest growth of self size first:");
console.table(rows.sort((x, y) => y.growthKiB - x.growthKiB).slice(0, top));

const earlierIds = new Set();
for (let i = 0; i < earlier.count; i += 1) earlierIds.add(earlier.nodes[i * earlier.nf + earlier.id]);
const fresh = tally(later, (i) => !earlierIds.has(later.nodes[i * later.nf + later.id]));
const retainers = retainersOf(later);
console.log("Objects only in the later snapshot, by group, largest first, with retaining paths:");
for (const [key, entry] of [...fresh.entries()].sort((x, y) => y[1].size - x[1].size).slice(0, top)) {
  console.log(`\n${key}: ${entry.count} objects, ${Math.round(entry.size / 1024)} KiB`);
  const spread = entry.members.filter((_, k) => k % Math.max(1, Math.floor(entry.members.length / pathsPerGroup)) === 0);
  for (const member of spread.slice(0, pathsPerGroup)) {
    console.log(`  <- ${retainingPath(later, retainers, member).join(" <- ")}`);
  }
}
