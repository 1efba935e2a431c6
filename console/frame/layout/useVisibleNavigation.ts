import { useEffect, useState } from "react";
import { hasAnyScope, onTokensChanged } from "../auth/sessionStore";
import { visibleNavigation } from "./navigationRules";
import { navigationTable, type NavGroup } from "./navigationTable";

/** The groups this account may see, recomputed on every token change (scopes may change). */
export function useVisibleNavigation(): NavGroup[] {
  const [groups, setGroups] = useState(() => visibleNavigation(navigationTable, hasAnyScope));
  useEffect(() => onTokensChanged(() => setGroups(visibleNavigation(navigationTable, hasAnyScope))), []);
  return groups;
}
