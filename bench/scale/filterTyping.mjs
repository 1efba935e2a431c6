// While a page stays open, the operator types into its filter: a few keys at a person's pace,
// a pause with the filtered view, then the keys taken back one by one. The long tasks meanwhile
// count with the page's other time open.

/** The text filters of the pages that have one, by their accessible name. */
export const FILTER_FIELDS = ["区域筛选", "筛选节点", "关键词"];
export const FILTER_TEXT = "ap-n";
export const KEY_PAUSE_MS = 150;
export const FILTERED_PAUSE_MS = 1500;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Types into the page's filter, if it has one: `focus(name)` gives the field the keyboard focus
 * and resolves to whether there was one, `press(key)` sends one key, `read()` the field's text.
 * Resolves to the field's name with the text it held once typed (so a run shows that the keys
 * arrived), or null when the page has none.
 */
export async function typeIntoFilter({ focus, press, read }) {
  for (const name of FILTER_FIELDS) {
    if (!(await focus(name))) continue;
    for (const key of FILTER_TEXT) {
      await press(key);
      await sleep(KEY_PAUSE_MS);
    }
    const typed = await read();
    await sleep(FILTERED_PAUSE_MS);
    for (let i = 0; i < FILTER_TEXT.length; i += 1) {
      await press("Backspace");
      await sleep(KEY_PAUSE_MS);
    }
    return { name, typed };
  }
  return null;
}
