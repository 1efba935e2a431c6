import path from "node:path";
import { fileURLToPath } from "node:url";

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");

/** The simulator binary: TARVEL_SIM_BIN, else the release build's. */
export const simulatorBinary = process.env["TARVEL_SIM_BIN"] || path.join(repoRoot, "build/release/bin/tarvel-core-sim");

/**
 * The console the simulator serves: TARVEL_E2E_CONSOLE_DIR, else the same-origin build that
 * scripts/test.d/40-e2e-browser makes (API base "/api/v1", so it works on any port).
 */
export const consoleDir = process.env["TARVEL_E2E_CONSOLE_DIR"] || path.join(repoRoot, "build/console-e2e");

/** Screenshots and traces of the browser tests. */
export const outputDir = path.join(repoRoot, "test-output/e2e");
