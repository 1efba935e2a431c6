import { lazy, Suspense, type ComponentType, type ReactNode } from "react";
import { BrowserRouter, Route, Routes } from "react-router";
import { AuthProvider } from "../auth/AuthProvider";
import { HandoffListener } from "../login/HandoffListener";
import { LoginScreen } from "../login/LoginScreen";
import { SsoResultPending } from "../login/SsoResultFrame";
import { ChunkBoundary, ConsoleLoadFailed } from "./ChunkBoundary";
import { WindowSpinner } from "./LoadingStates";
import { RequireAuth } from "./RequireAuth";
import { lazyFrom } from "./readyLazy";
import { loadSignedInScreens } from "./signedInLoader";

const SignedInRoutes = lazyFrom(loadSignedInScreens, (screens) => screens.SignedInRoutes);
const SsoResultScreen = lazy(() => import("../login/SsoResultScreen").then((screen) => ({ default: screen.SsoResultScreen })));

/** A screen whose code is fetched on first use: its waiting state meanwhile, a reload action if it cannot come. */
function LazyScreen({ Screen, waiting }: { Screen: ComponentType; waiting: ReactNode }): ReactNode {
  return (
    <ChunkBoundary fallback={(error) => <ConsoleLoadFailed error={error} />}>
      <Suspense fallback={waiting}>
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
          <Route path="/sso/result" element={<LazyScreen Screen={SsoResultScreen} waiting={<SsoResultPending />} />} />
          {/* Every other path belongs to the signed-in console, which has its own routes. */}
          <Route
            path="*"
            element={
              <RequireAuth>
                <LazyScreen Screen={SignedInRoutes} waiting={<WindowSpinner />} />
              </RequireAuth>
            }
          />
        </Routes>
      </BrowserRouter>
    </AuthProvider>
  );
}
