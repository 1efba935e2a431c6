import { mkdtemp, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";

export const CHROMIUM = process.env["TARVEL_CHROMIUM"] || "/usr/bin/chromium";

export interface LaunchedBrowser {
  context: BrowserContext;
  newPage(): Promise<Page>;
  /** The content-security-policy violations seen so far, emptied by the call. */
  takePolicyViolations(): string[];
  /** Fails when any page broke the console's content security policy and nobody took it. */
  close(): Promise<void>;
}

/**
 * Every page reports what the content security policy refused (the event its document fires
 * for each refusal), so that a journey that silently lost a script, a style or a request to
 * the policy fails its suite.
 */
async function watchPolicyViolations(context: BrowserContext, seen: string[]): Promise<void> {
  await context.exposeBinding("__tarvelPolicyViolation", (source, text: string) => {
    seen.push(`${source.page?.url() ?? "?"}: ${text}`);
  });
  await context.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (event) => {
      const report = (window as unknown as { __tarvelPolicyViolation?: (text: string) => void }).__tarvelPolicyViolation;
      report?.(`${event.effectiveDirective} refused ${event.blockedURI || "inline"} (${event.sourceFile}:${event.lineNumber})`);
    });
  });
}

/**
 * Debian's Chromium, headless, with a fresh profile. Every page of the returned context
 * shares that profile's storage, like tabs of one browser.
 */
export async function launchBrowser(options: { colorScheme?: "light" | "dark"; viewport?: { width: number; height: number } } = {}): Promise<LaunchedBrowser> {
  const profile = await mkdtemp(path.join(os.tmpdir(), "tarvel-e2e-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    viewport: options.viewport ?? { width: 1360, height: 860 },
    colorScheme: options.colorScheme ?? "light",
    locale: "zh-CN",
  });
  context.setDefaultTimeout(15_000);
  const violations: string[] = [];
  await watchPolicyViolations(context, violations);
  return {
    context,
    newPage: () => context.newPage(),
    takePolicyViolations: () => violations.splice(0),
    async close() {
      await context.close().catch(() => undefined);
      await rm(profile, { recursive: true, force: true });
      if (violations.length > 0) throw new Error(`content security policy violations:\n${violations.join("\n")}`);
    },
  };
}
