import { useEffect, useState } from "react";
import type { PaletteSources, ResultSection, SearchJob } from "./paletteSearch";

/** Work per slice: well inside a frame, so a key press never waits behind a scan. */
const SLICE_MS = 5;

/**
 * The results of `query`, searched in slices of a few milliseconds with the page free in
 * between; the previous results stay on screen until the new ones are complete.
 */
export function useSlicedSearch(
  search: (query: string, sources: PaletteSources) => SearchJob,
  query: string,
  sources: PaletteSources,
): ResultSection[] {
  const [sections, setSections] = useState<ResultSection[]>(() => {
    const job = search(query, sources);
    job.step(() => false);
    return job.sections;
  });

  useEffect(() => {
    const job = search(query, sources);
    // A message runs as soon as the page is free, unlike a timer's minimum delay.
    const channel = new MessageChannel();
    const slice = () => {
      const until = performance.now() + SLICE_MS;
      job.step(() => performance.now() > until);
      if (job.done) setSections(job.sections);
      else channel.port2.postMessage(null);
    };
    channel.port1.onmessage = slice;
    // Not in this task: the key press that changed the query ends with the field drawn.
    channel.port2.postMessage(null);
    return () => channel.port1.close();
  }, [search, query, sources]);

  return sections;
}
