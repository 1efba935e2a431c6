import React from "react";
import { lazyFrom } from "../frame/app/readyLazy";
import { loadDashboardPage } from "./dashboard/loadDashboardPage";

// Pages of the cluster views, keyed by route path. The frame's route table
// renders the page registered here and a placeholder for paths not yet present.
export const clusterPages: Partial<Record<string, React.LazyExoticComponent<React.ComponentType>>> = {
  "/": lazyFrom(loadDashboardPage, (page) => page.default),
  "/tasks/live": React.lazy(() => import("./queue/LiveQueuePage")),
  "/tasks/failures": React.lazy(() => import("./failures/FailureAnalysisPage")),
  "/nodes": React.lazy(() => import("./nodes/NodesPage")),
  "/nodes/fleet": React.lazy(() => import("./fleet/FleetPage")),
  "/browser-pool": React.lazy(() => import("./pool/BrowserPoolPage")),
  "/cluster/logs": React.lazy(() => import("./logs/LogsPage")),
  "/cluster/capacity": React.lazy(() => import("./capacity/CapacityPage")),
  "/scaling/autoscale": React.lazy(() => import("./scaling/AutoscalePage")),
  "/scaling/budget": React.lazy(() => import("./scaling/BudgetPage")),
  "/scaling/regions": React.lazy(() => import("./scaling/RegionsPage")),
};
