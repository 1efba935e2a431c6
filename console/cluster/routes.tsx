import React from "react";

// Pages of the cluster views, keyed by route path. The frame's route table
// renders the page registered here and a placeholder for paths not yet present.
export const clusterPages: Partial<Record<string, React.LazyExoticComponent<React.ComponentType>>> = {
  "/": React.lazy(() => import("./dashboard/DashboardPage")),
  "/tasks/live": React.lazy(() => import("./queue/LiveQueuePage")),
  "/tasks/failures": React.lazy(() => import("./failures/FailureAnalysisPage")),
  "/scaling/autoscale": React.lazy(() => import("./scaling/AutoscalePage")),
  "/scaling/budget": React.lazy(() => import("./scaling/BudgetPage")),
  "/scaling/regions": React.lazy(() => import("./scaling/RegionsPage")),
};
