import { BrowserRouter, Navigate, Route, Routes } from "react-router";
import { AuthProvider } from "../auth/AuthProvider";
import { ConsoleLayout } from "../layout/ConsoleLayout";
import { HandoffListener } from "../login/HandoffListener";
import { LoginScreen } from "../login/LoginScreen";
import { SsoResultScreen } from "../login/SsoResultScreen";
import { RequireAuth } from "./RequireAuth";
import { RoutedPage } from "./RoutedPage";
import { consoleRoutes, redirects } from "./routeTable";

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
                <ConsoleLayout />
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
