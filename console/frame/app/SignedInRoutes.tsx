import { lazy, Suspense } from "react";
import { Navigate, Route, Routes } from "react-router";
import { ConsoleLayout } from "../layout/ConsoleLayout";
import { OpenPathListener } from "../viewLinks/OpenPathListener";
import { RoutedPage } from "./RoutedPage";
import { consoleRoutes, redirects } from "./routeTable";

// Fetched after the console is on screen: nothing on the way to the first page waits for it.
const DesktopNotifier = lazy(() => import("../notify/DesktopNotifier"));

/** Every signed-in path: the console's frame around the page of the route. */
export function SignedInRoutes() {
  return (
    <>
      <OpenPathListener />
      <Suspense fallback={null}>
        <DesktopNotifier />
      </Suspense>
      <Routes>
        <Route element={<ConsoleLayout />}>
          {Object.entries(redirects).map(([from, to]) => (
            <Route key={from} path={from} element={<Navigate to={to} replace />} />
          ))}
          {consoleRoutes.map(({ path, titleKey }) => (
            <Route key={path} path={path} element={<RoutedPage path={path} titleKey={titleKey} />} />
          ))}
          <Route path="*" element={<Navigate to="/" replace />} />
        </Route>
      </Routes>
    </>
  );
}
