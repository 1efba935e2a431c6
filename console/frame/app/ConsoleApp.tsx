import { HeroUIProvider } from "@heroui/react";
import { QueryClientProvider } from "@tanstack/react-query";
import { Suspense, useEffect, useState } from "react";
import { API_BASE } from "../api/apiBase";
import { BuyerAdminApiProvider } from "../api/BuyerAdminApiProvider";
import { currentAccessToken, currentOrgId, hasValidSession } from "../auth/sessionStore";
import { ThemeProvider } from "../theme/ThemeProvider";
import { DeferredToasts } from "../ui/DeferredToasts";
import { ConsoleRoutes } from "./ConsoleRoutes";
import { createConsoleQueryClient } from "./queryClient";
import { prefetchLandingData } from "./signedInLoader";

function FirstScreenLoading() {
  return (
    <div style={{ position: "fixed", inset: 0, display: "flex", alignItems: "center", justifyContent: "center", background: "#1F0A22", color: "#F5D0FE" }}>
      加载中…
    </div>
  );
}

export function ConsoleApp() {
  const [queryClient] = useState(() => {
    const client = createConsoleQueryClient();
    // Here rather than in an effect: effects run only after the whole signed-in frame's first
    // render, and the requests should be under way during it.
    if (hasValidSession()) prefetchLandingData(client, window.location.pathname);
    return client;
  });
  // Taken once: another organisation remounts the whole console.
  const [enterpriseId] = useState(() => currentOrgId() ?? undefined);
  useEffect(() => () => queryClient.clear(), [queryClient]);

  return (
    <QueryClientProvider client={queryClient}>
      <ThemeProvider>
        <HeroUIProvider>
          <BuyerAdminApiProvider baseUrl={API_BASE} getJwt={currentAccessToken} enterpriseId={enterpriseId}>
            <Suspense fallback={<FirstScreenLoading />}>
              <ConsoleRoutes />
            </Suspense>
            <DeferredToasts />
          </BuyerAdminApiProvider>
        </HeroUIProvider>
      </ThemeProvider>
    </QueryClientProvider>
  );
}
