// Time from navigation to the sign-in form over a slow network, in headless Chromium with a
// round-trip latency added by the DevTools protocol and the cache off. It shows what the
// requests made before the first screen cost when the console is served from afar.
//   node bench/console/firstScreenUnderLatency.mjs
// Environment: TARVEL_BENCH_CONSOLE_DIR (the built console to serve; build/console-e2e by
// default), BENCH_LATENCY_MS (100), BENCH_ROUNDS (7).
import { chromium } from "playwright-core";
import { startSimulator } from "../lib/simulator.mjs";

const latencyMs = Number(process.env.BENCH_LATENCY_MS ?? 100);
const rounds = Number(process.env.BENCH_ROUNDS ?? 7);

const sim = await startSimulator();
const browser = await chromium.launch({ executablePath: process.env.TARVEL_CHROMIUM || "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu"] });
const times = [];
let translations = [];
try {
  for (let round = 0; round < rounds; round += 1) {
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    const devtools = await page.context().newCDPSession(page);
    await devtools.send("Network.enable");
    await devtools.send("Network.setCacheDisabled", { cacheDisabled: true });
    await devtools.send("Network.emulateNetworkConditions", { offline: false, latency: latencyMs, downloadThroughput: -1, uploadThroughput: -1 });
    await page.addInitScript(() => {
      new MutationObserver((_, observer) => {
        if (document.querySelector('input[autocomplete="current-password"]')) {
          window.__benchFormAt = performance.now();
          observer.disconnect();
        }
      }).observe(document, { childList: true, subtree: true });
    });
    await page.goto(`${sim.baseUrl}/`);
    await page.waitForSelector('input[autocomplete="current-password"]');
    times.push(await page.evaluate(() => window.__benchFormAt));
    // How each translation file was asked for: "link" when the page announced it, "fetch" when
    // the translation loader had to ask after the scripts ran.
    translations = await page.evaluate(() =>
      performance
        .getEntriesByType("resource")
        .filter((entry) => entry.name.includes("/locales/"))
        .map((entry) => `${entry.name.split("/").slice(-1)[0]} ${entry.initiatorType} ${Math.round(entry.startTime)}–${Math.round(entry.responseEnd)} ms`),
    );
    await page.close();
  }
} finally {
  await browser.close();
  sim.child.kill("SIGTERM");
}

const sorted = [...times].sort((a, b) => a - b);
console.log(`latency ${latencyMs} ms, ${rounds} rounds`);
console.log(`navigation → sign-in form: ${times.map((ms) => Math.round(ms)).join(" / ")} ms; median ${Math.round(sorted[Math.floor((sorted.length - 1) / 2)])} ms`);
console.log(`translation files (last round): ${translations.join("; ")}`);
