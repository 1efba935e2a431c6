import type { QueryClient } from "@tanstack/react-query";
import { loadDashboardPage } from "../../cluster/dashboard/loadDashboardPage";
import { rememberLoad } from "./readyLazy";

// Where the signed-in console's code comes from, in one place: the routes load it on first
// use, and the sign-in screen starts fetching it (with the dashboard, where a sign-in lands)
// as soon as the form is being filled in, so that after 登录 only the sign-in itself is waited for.
export const loadSignedInScreens = rememberLoad(() => import("./signedInScreens"));

const loadLandingQueries = () => import("../../cluster/dashboard/dashboardQueries");

// A sign-in lands on the dashboard, and a signed-in console opened at the sign-in address is
// sent there too.
const landsOnDashboard = (path: string) => path === "/" || path === "/login";

export function preloadSignedInScreens(): void {
  // A failure here shows later, where the screens are rendered.
  loadSignedInScreens().catch(() => undefined);
  loadDashboardPage().catch(() => undefined);
}

/** Starts the dashboard's requests in `client` when a signed-in console opens on that page. */
export function prefetchLandingData(client: QueryClient, path: string): void {
  if (!landsOnDashboard(path)) return;
  // The page's own queries ask again if this cannot be fetched.
  loadLandingQueries()
    .then((queries) => queries.prefetchDashboard(client))
    .catch(() => undefined);
}
