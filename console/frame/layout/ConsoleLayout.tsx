import { lazy, Suspense, useEffect, useState } from "react";
import { Outlet } from "react-router";
import { PageLoading } from "../app/LoadingStates";
import { getUser, onTokensChanged } from "../auth/sessionStore";
import { useConnectionState } from "../connection/connectionStore";
import { PaletteLauncher } from "../palette/PaletteLauncher";
import { HeaderBreadcrumbs } from "./Breadcrumbs";
import { displayNameFromClaims } from "./displayName";
import { Rail } from "./Rail";
import { ThemeSwitch } from "./ThemeSwitch";
import { useVisibleNavigation } from "./useVisibleNavigation";

const ConnectionBar = lazy(() => import("../connection/ConnectionBar"));

/** The frame around every signed-in screen: icon rail, header and the routed content. */
export function ConsoleLayout() {
  const groups = useVisibleNavigation();
  const [displayName, setDisplayName] = useState(() => displayNameFromClaims(getUser()));
  useEffect(() => onTokensChanged(() => setDisplayName(displayNameFromClaims(getUser()))), []);
  const { staleData } = useConnectionState();

  return (
    <div className="flex h-screen overflow-hidden bg-background text-default-600">
      <Rail groups={groups} displayName={displayName} />
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex h-14 shrink-0 items-center justify-between gap-4 border-b border-divider bg-content1 px-6">
          <div className="flex min-w-0 items-center gap-4">
            <span className="whitespace-nowrap border-l-[3px] border-[var(--product-identity)] pl-2 text-xs font-semibold text-foreground">
              Tarvel Buyer Cluster
            </span>
            <HeaderBreadcrumbs groups={groups} />
          </div>
          <div className="flex items-center gap-3">
            <PaletteLauncher />
            <ThemeSwitch />
          </div>
        </header>
        <Suspense fallback={null}>
          <ConnectionBar />
        </Suspense>
        {/* Figures older than twice their refresh interval are dimmed while the connection is lost. */}
        <main
          data-stale-data={staleData || undefined}
          className={`min-h-0 flex-1 overflow-y-auto bg-background p-6 transition-opacity ${staleData ? "opacity-60" : ""}`}
        >
          <Suspense fallback={<PageLoading />}>
            <Outlet />
          </Suspense>
        </main>
      </div>
    </div>
  );
}
