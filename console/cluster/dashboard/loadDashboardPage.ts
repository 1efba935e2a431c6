import { rememberLoad } from "../../frame/app/readyLazy";

// The dashboard's code, shared by its route and by the sign-in screen, which fetches it ahead
// because a sign-in lands there.
export const loadDashboardPage = rememberLoad(() => import("./DashboardPage"));
