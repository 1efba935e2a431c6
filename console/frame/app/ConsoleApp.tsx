import { HeroUIProvider } from "@heroui/react";
import { QueryClientProvider } from "@tanstack/react-query";
import { Suspense, useEffect, useState } from "react";
import { API_BASE } from "../api/apiBase";
import { BuyerAdminApiProvider } from "../api/BuyerAdminApiProvider";
import { currentAccessToken, currentOrgId } from "../auth/sessionStore";
import { ThemeProvider } from "../theme/ThemeProvider";
import { DeferredToasts } from "../ui/DeferredToasts";
import { ConsoleRoutes } from "./ConsoleRoutes";
import { createConsoleQueryClient } from "./queryClient";

function FirstScreenLoading() {
  return (
    <div style={{ position: "fixed", inset: 0, display: "flex", alignItems: "center", justifyContent: "center", background: "#1F0A22", color: "#F5D0FE" }}>
      加载中…
    </div>
  );
}

export function ConsoleApp() {
  const [queryClient] = useState(createConsoleQueryClient);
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
