import { lazy, Suspense, type ComponentType, type ReactNode } from "react";
import { BrowserRouter, Route, Routes } from "react-router";
import { AuthProvider } from "../auth/AuthProvider";
import { HandoffListener } from "../login/HandoffListener";
import { LoginScreen } from "../login/LoginScreen";
import { ChunkBoundary, ConsoleLoadFailed } from "./ChunkBoundary";
import { WindowSpinner } from "./LoadingStates";
import { RequireAuth } from "./RequireAuth";
import { loadSignedInScreens } from "./signedInLoader";

const SignedInRoutes = lazy(() => loadSignedInScreens().then((screens) => ({ default: screens.SignedInRoutes })));
const SsoResultScreen = lazy(() => import("../login/SsoResultScreen").then((screen) => ({ default: screen.SsoResultScreen })));

/** A screen whose code is fetched on first use: a spinner meanwhile, a reload action if it cannot come. */
function LazyScreen({ Screen }: { Screen: ComponentType }): ReactNode {
  return (
    <ChunkBoundary fallback={(error) => <ConsoleLoadFailed error={error} />}>
      <Suspense fallback={<WindowSpinner />}>
        <Screen />
      </Suspense>
    </ChunkBoundary>
  );
}

export function ConsoleRoutes() {
  return (
    <AuthProvider>
      <BrowserRouter>
        <HandoffListener />
        <Routes>
          <Route path="/login" element={<LoginScreen />} />
          <Route path="/sso/result" element={<LazyScreen Screen={SsoResultScreen} />} />
          {/* Every other path belongs to the signed-in console, which has its own routes. */}
          <Route
            path="*"
            element={
              <RequireAuth>
                <LazyScreen Screen={SignedInRoutes} />
              </RequireAuth>
            }
          />
        </Routes>
      </BrowserRouter>
    </AuthProvider>
  );
}
