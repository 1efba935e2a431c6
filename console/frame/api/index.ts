export { API_BASE } from "./apiBase";
export { BuyerApiError } from "./BuyerApiError";
export { BuyerAdminApiProvider, useBuyerApi, useBuyerApiWithOps } from "./BuyerAdminApiProvider";
export type { BuyerApiClient } from "./buyerApiClient";
export { createBuyerApi, type BuyerApi } from "./buyerApi";
export { clusterRequest } from "./clusterRequest";
export { authorizedFetch } from "./authorizedFetch";
export { buildQueryString, type QueryValue } from "./queryString";
export { LoadErrorPanel, loadErrorMessage } from "./LoadErrorPanel";
