import { Suspense } from "react";
import { useLocation } from "react-router";
import { clusterPages } from "../../cluster/routes";
import { platformPages } from "../../platform/routes";
import { PageLoading } from "./LoadingStates";
import { PageErrorBoundary } from "./PageErrorBoundary";
import { UnavailablePage } from "./UnavailablePage";

/** The registered page of a route, or a placeholder for an area not built into this console. */
export function RoutedPage({ path, titleKey }: { path: string; titleKey: string }) {
  const { pathname } = useLocation();
  const Page = clusterPages[path] ?? platformPages[path];
  if (!Page) return <UnavailablePage titleKey={titleKey} />;
  return (
    <PageErrorBoundary key={pathname}>
      <Suspense fallback={<PageLoading />}>
        <Page />
      </Suspense>
    </PageErrorBoundary>
  );
}
