import { lazy, Suspense } from "react";
import { BrowserRouter, Navigate, Route, Routes } from "react-router";
import { AuthProvider } from "../auth/AuthProvider";
import { HandoffListener } from "../login/HandoffListener";
import { LoginScreen } from "../login/LoginScreen";
import { SsoResultScreen } from "../login/SsoResultScreen";
import { ChunkBoundary, ConsoleLoadFailed } from "./ChunkBoundary";
import { WindowSpinner } from "./LoadingStates";
import { RequireAuth } from "./RequireAuth";
import { consoleRoutes, redirects } from "./routeTable";
import { loadSignedInScreens } from "./signedInLoader";

const ConsoleLayout = lazy(() => loadSignedInScreens().then((screens) => ({ default: screens.ConsoleLayout })));
const RoutedPage = lazy(() => loadSignedInScreens().then((screens) => ({ default: screens.RoutedPage })));

export function ConsoleRoutes() {
  return (
    <AuthProvider>
      <BrowserRouter>
        <HandoffListener />
        <Routes>
          <Route path="/login" element={<LoginScreen />} />
          <Route path="/sso/result" element={<SsoResultScreen />} />
          <Route
            element={
              <RequireAuth>
                <ChunkBoundary fallback={(error) => <ConsoleLoadFailed error={error} />}>
                  <Suspense fallback={<WindowSpinner />}>
                    <ConsoleLayout />
                  </Suspense>
                </ChunkBoundary>
              </RequireAuth>
            }
          >
            {Object.entries(redirects).map(([from, to]) => (
              <Route key={from} path={from} element={<Navigate to={to} replace />} />
            ))}
            {consoleRoutes.map(({ path, titleKey }) => (
              <Route key={path} path={path} element={<RoutedPage path={path} titleKey={titleKey} />} />
            ))}
            <Route path="*" element={<Navigate to="/" replace />} />
          </Route>
        </Routes>
      </BrowserRouter>
    </AuthProvider>
  );
}
