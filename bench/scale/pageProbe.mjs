// What the scale bench injects into every page before the console's own scripts, in either
// engine. It keeps, in page time (milliseconds since the navigation began):
//   - when the routed screen first showed content: a page header in the content area and no
//     loading placeholder left (no busy region, no shimmering block);
//   - main-thread blocking as a heartbeat: a MessageChannel message posted back to back and a
//     requestAnimationFrame loop, each recording every gap over 50 ms. This is how WebKit is
//     measured (it has no Long Tasks API); Chromium runs it too so the two can be compared;
//   - in Chromium also the Long Tasks API's entries.
// The function is serialised into the page, so it uses nothing from this module.
export function installPageProbe() {
  const probe = { contentAt: null, longTasks: [], gaps: [] };
  window.__scaleProbe = probe;

  const showsContent = () => {
    const main = document.querySelector("main");
    if (!main || !main.querySelector("h1")) return false;
    return !main.querySelector('[aria-busy="true"], [class*="before:animate-shimmer"]:not([data-loaded])');
  };
  const watchContent = () => {
    if (probe.contentAt !== null) return;
    if (showsContent()) {
      // The content is on screen once the frame that shows it is painted.
      requestAnimationFrame(() => {
        if (probe.contentAt === null) probe.contentAt = performance.now();
      });
      return;
    }
    setTimeout(watchContent, 16);
  };
  watchContent();

  if (typeof PerformanceObserver !== "undefined" && PerformanceObserver.supportedEntryTypes?.includes("longtask")) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) probe.longTasks.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ type: "longtask", buffered: true });
  }

  // A message posted to oneself runs as soon as the main thread is free: the time between
  // posting and receiving it is how long the thread was busy. Gaps under 50 ms are normal work.
  const GAP_MS = 50;
  const channel = new MessageChannel();
  let posted = performance.now();
  channel.port1.onmessage = () => {
    const now = performance.now();
    if (now - posted > GAP_MS) probe.gaps.push({ start: posted, duration: now - posted, source: "message" });
    // Posted again after a short pause so the heartbeat itself stays cheap.
    setTimeout(() => {
      posted = performance.now();
      channel.port2.postMessage(0);
    }, 10);
  };
  channel.port2.postMessage(0);
  let lastFrame = performance.now();
  const frame = (now) => {
    if (now - lastFrame > GAP_MS && document.visibilityState === "visible") {
      probe.gaps.push({ start: lastFrame, duration: now - lastFrame, source: "frame" });
    }
    lastFrame = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// Sums up a page's probe between `from` and `to` (page time): the longest blocking and the
// total of it, from the Long Tasks API when there is one and from the heartbeat otherwise.
export function summariseBlocking(entries, from, to) {
  const inside = entries.filter((e) => e.start >= from && e.start < to);
  return {
    longestMs: Math.round(Math.max(0, ...inside.map((e) => e.duration))),
    totalMs: Math.round(inside.reduce((sum, e) => sum + e.duration, 0)),
    count: inside.length,
    // The three longest, as [page time, duration], to tell which part of the page's life they fell in.
    worst: [...inside]
      .sort((a, b) => b.duration - a.duration)
      .slice(0, 3)
      .map((e) => [Math.round(e.start), Math.round(e.duration)]),
  };
}

// The heartbeat's gaps of both kinds overlap; merge them so one busy stretch counts once.
export function mergeGaps(gaps) {
  const sorted = [...gaps].sort((a, b) => a.start - b.start);
  const merged = [];
  for (const gap of sorted) {
    const last = merged.at(-1);
    const end = gap.start + gap.duration;
    if (last && gap.start <= last.start + last.duration) {
      last.duration = Math.max(last.duration, end - last.start);
    } else {
      merged.push({ start: gap.start, duration: gap.duration });
    }
  }
  return merged;
}
