import { createContext, useContext, useMemo, type ReactNode } from "react";
import { createBuyerApi, type BuyerApi } from "./buyerApi";
import { createBuyerApiClient, type BuyerApiClient, type JwtGetter } from "./buyerApiClient";

interface ProviderProps {
  baseUrl: string;
  getJwt: JwtGetter;
  enterpriseId?: string | undefined;
  children: ReactNode;
}

interface BuyerApiContextValue {
  api: BuyerApiClient;
  buyerApi: BuyerApi;
}

const BuyerApiContext = createContext<BuyerApiContextValue | null>(null);

export function BuyerAdminApiProvider({ baseUrl, getJwt, enterpriseId, children }: ProviderProps) {
  const value = useMemo(() => {
    const api = createBuyerApiClient({ baseUrl, getJwt, enterpriseId });
    return { api, buyerApi: createBuyerApi(api) };
  }, [baseUrl, getJwt, enterpriseId]);
  return <BuyerApiContext.Provider value={value}>{children}</BuyerApiContext.Provider>;
}

function useBuyerApiContext(): BuyerApiContextValue {
  const value = useContext(BuyerApiContext);
  if (!value) throw new Error("useBuyerApi must be used inside <BuyerAdminApiProvider>");
  return value;
}

/** The client of the surrounding provider. */
export function useBuyerApi(): BuyerApiClient {
  return useBuyerApiContext().api;
}

/** The client together with its typed operation table. */
export function useBuyerApiWithOps(): BuyerApiContextValue {
  return useBuyerApiContext();
}
