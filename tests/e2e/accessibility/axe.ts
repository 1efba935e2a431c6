import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";
import { accessibilityExceptions } from "./exceptions";

// The accessibility engine, run in the page under test through the browser's own evaluation,
// which the page's content security policy (no inline scripts) does not restrict.
const engineSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** The rule sets checked: WCAG 2.0 to 2.2 at levels A and AA, plus the engine's best practices. */
const RULE_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"];

/** Impacts that fail a check; the milder ones are reported but pass. */
export const FAILING_IMPACTS = new Set(["serious", "critical"]);

export interface Finding {
  /** Where it was seen, e.g. "dark 1440×900 /nodes · node drawer". */
  where: string;
  rule: string;
  impact: string;
  help: string;
  /** One entry per offending element: its selector and the engine's summary. */
  elements: { target: string; summary: string }[];
}

interface EngineResult {
  violations: { id: string; impact: string | null; help: string; nodes: { target: unknown[]; html: string; failureSummary?: string }[] }[];
}

/**
 * Runs the engine on the page as it is now and returns its findings, less the justified
 * exceptions. `scope` limits the check to one element (a dialog), else the whole document.
 */
export async function auditPage(page: Page, where: string, scope?: string): Promise<Finding[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(engineSource);
  const result = await page.evaluate(
    async ({ tags, scope }) => {
      const engine = (window as unknown as { axe: { run(context: unknown, options: unknown): Promise<unknown> } }).axe;
      return (await engine.run(scope ? { include: [scope] } : document, {
        runOnly: { type: "tag", values: tags },
        // Off by default in the engine, but a name that differs from the visible text misleads
        // speech input users, so it is part of the check.
        rules: { "label-content-name-mismatch": { enabled: true } },
        resultTypes: ["violations"],
      })) as unknown;
    },
    { tags: RULE_TAGS, scope: scope ?? null },
  );
  return (result as EngineResult).violations
    .map((violation) => ({
      where,
      rule: violation.id,
      impact: violation.impact ?? "minor",
      help: violation.help,
      elements: violation.nodes
        .filter((node) => !accessibilityExceptions.some((e) => e.rule === violation.id && (node.html.includes(e.match) || node.target.map(String).join(" ").includes(e.match))))
        .map((node) => ({ target: node.target.map(String).join(" "), summary: node.failureSummary ?? "" })),
    }))
    .filter((finding) => finding.elements.length > 0);
}

/** The findings that fail the check, as readable lines for an assertion message. */
export function failingLines(findings: Finding[]): string[] {
  return findings
    .filter((finding) => FAILING_IMPACTS.has(finding.impact))
    .flatMap((finding) => finding.elements.map((element) => `${finding.where}: ${finding.rule} (${finding.impact}) ${element.target}\n    ${element.summary.replace(/\n/g, "\n    ")}`));
}
