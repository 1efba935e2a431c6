// The pages a signed-in operator can reach from the navigation, in its order, read from the
// console's navigation table so the bench follows it.
import { readFileSync } from "node:fs";
import path from "node:path";
import { repoRoot } from "../lib/simulator.mjs";

export function consolePages() {
  const table = readFileSync(path.join(repoRoot, "console/frame/layout/navigationTable.ts"), "utf8");
  return [...new Set([...table.matchAll(/path: "(\/[^"]*)"/g)].map((match) => match[1]))];
}
