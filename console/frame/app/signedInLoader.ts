// Where the signed-in console's code comes from, in one place: the routes load it on first
// use, and the sign-in screen starts fetching it (with the dashboard, where a sign-in lands)
// while the sign-in request is under way, so no second wait follows the first.
export const loadSignedInScreens = () => import("./signedInScreens");

const loadLandingPage = () => import("../../cluster/dashboard/DashboardPage");

export function preloadSignedInScreens(): void {
  // A failure here shows later, where the screens are rendered.
  loadSignedInScreens().catch(() => undefined);
  loadLandingPage().catch(() => undefined);
}
