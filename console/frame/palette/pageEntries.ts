import type { NavGroup } from "../layout/navigationTable";
import { indexEntry, type IndexedEntry } from "./paletteEntries";

/** The pages of the navigation the account sees, each findable by its label, group and path. */
export function pageEntries(groups: readonly NavGroup[], translate: (key: string) => string): IndexedEntry[] {
  return groups.flatMap((group) => {
    const groupLabel = translate(group.labelKey);
    return group.children.map((item) =>
      indexEntry({ kind: "page", key: `page:${item.path}`, title: translate(item.labelKey), detail: `${groupLabel} · ${item.path}`, path: item.path }, groupLabel),
    );
  });
}
