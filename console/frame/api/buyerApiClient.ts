import { mayCarryBearer } from "../addresses/addressRules";
import { buyerApiErrorFrom } from "./BuyerApiError";
import { watchedFetch } from "./reachability";

export type JwtGetter = () => string | null | undefined | Promise<string | null | undefined>;

export interface BuyerApiClient {
  get<T = unknown>(path: string, options?: RequestInit): Promise<T>;
  /** The answer's body undecoded, for reading elsewhere (a worker); failures reject as `get`'s do. */
  getBytes(path: string, options?: RequestInit): Promise<ArrayBuffer>;
  post<T = unknown>(path: string, body?: unknown, options?: RequestInit): Promise<T>;
  patch<T = unknown>(path: string, body?: unknown, options?: RequestInit): Promise<T>;
  put<T = unknown>(path: string, body?: unknown, options?: RequestInit): Promise<T>;
  delete<T = unknown>(path: string, options?: RequestInit): Promise<T>;
  fetch(path: string, options?: RequestInit): Promise<Response>;
  readonly baseUrl: string;
  readonly enterpriseId: string | undefined;
}

interface ClientConfig {
  baseUrl: string;
  getJwt: JwtGetter;
  enterpriseId?: string | undefined;
}

function encodeBody(body: unknown): BodyInit | undefined {
  if (body === undefined) return undefined;
  if (body instanceof FormData) return body;
  return JSON.stringify(body);
}

async function readErrorBody(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return {};
  }
}

export function createBuyerApiClient({ baseUrl, getJwt, enterpriseId }: ClientConfig): BuyerApiClient {
  const root = baseUrl.endsWith("/") ? baseUrl.slice(0, -1) : baseUrl;

  async function send(path: string, options: RequestInit = {}): Promise<Response> {
    const url = `${root}${path}`;
    const headers = new Headers();
    if (!(options.body instanceof FormData)) headers.set("Content-Type", "application/json");
    new Headers(options.headers).forEach((value, name) => headers.set(name, value));
    // A path such as "@host/…" would move a base without a path to another host.
    if (mayCarryBearer(url, root)) {
      const token = await getJwt();
      if (token) headers.set("Authorization", `Bearer ${token}`);
      if (enterpriseId) headers.set("X-Enterprise-Id", enterpriseId);
    }
    return watchedFetch(url, { ...options, headers, credentials: "include" });
  }

  async function request<T>(path: string, options: RequestInit): Promise<T> {
    const response = await send(path, options);
    if (!response.ok) throw buyerApiErrorFrom(response.status, response.statusText, await readErrorBody(response));
    if (response.status === 204) return undefined as T;
    const text = await response.text();
    if (text === "") return undefined as T;
    try {
      return JSON.parse(text) as T;
    } catch {
      return text as T;
    }
  }

  async function getBytes(path: string, options: RequestInit = {}): Promise<ArrayBuffer> {
    const response = await send(path, { ...options, method: "GET" });
    if (!response.ok) throw buyerApiErrorFrom(response.status, response.statusText, await readErrorBody(response));
    return response.arrayBuffer();
  }

  const withBody = (method: string) => (path: string, body?: unknown, options: RequestInit = {}) =>
    request(path, { ...options, method, body: encodeBody(body) ?? null });

  return {
    get: (path, options = {}) => request(path, { ...options, method: "GET" }),
    getBytes,
    post: withBody("POST") as BuyerApiClient["post"],
    patch: withBody("PATCH") as BuyerApiClient["patch"],
    put: withBody("PUT") as BuyerApiClient["put"],
    delete: (path, options = {}) => request(path, { ...options, method: "DELETE" }),
    fetch: send,
    baseUrl,
    enterpriseId,
  };
}
