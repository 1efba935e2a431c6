import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { storeTokens, clearLocalSession } from "../auth/sessionStore";
import { API_BASE } from "./apiBase";
import { BuyerApiError } from "./BuyerApiError";
import { createBuyerApiClient } from "./buyerApiClient";
import { clusterRequest } from "./clusterRequest";
import { authorizedFetch } from "./authorizedFetch";
import { buildQueryString } from "./queryString";

const fetchMock = vi.fn<typeof fetch>();

beforeEach(() => {
  fetchMock.mockReset();
  vi.stubGlobal("fetch", fetchMock);
});
afterEach(() => clearLocalSession());

function reply(status: number, body: string, statusText = "Status Text") {
  fetchMock.mockResolvedValueOnce(new Response(status === 204 ? null : body, { status, statusText }));
}

const lastRequest = () => {
  const [url, init] = fetchMock.mock.calls.at(-1)!;
  return { url: String(url), init: init!, headers: new Headers(init!.headers) };
};

const client = (identity: { token: string | null; enterpriseId?: string } = { token: "jwt-1", enterpriseId: "org-7" }) =>
  createBuyerApiClient({ baseUrl: "https://core.example/api/v1/", getJwt: async () => identity.token, enterpriseId: identity.enterpriseId });

describe("buyer API client error mapping", () => {
  test.each([
    ["message list", 400, { message: ["a is required", "b is too long"] }, "UNKNOWN", "a is required; b is too long"],
    ["error object wins", 409, { error: { code: "CONFLICT", message: "inner" }, message: "outer", code: "TOP" }, "CONFLICT", "inner"],
    ["error text is the code", 403, { error: "FORBIDDEN" }, "FORBIDDEN", "Status Text"],
    ["top-level code", 422, { code: "BAD", message: "nope" }, "BAD", "nope"],
    ["unreadable body", 502, "<html>bad gateway</html>", "UNKNOWN", "Status Text"],
  ])("%s", async (_name, status, body, code, message) => {
    reply(status, typeof body === "string" ? body : JSON.stringify(body));
    const error = await client().get("/x").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BuyerApiError);
    expect(error).toMatchObject({ status, code, message });
  });

  test.each([
    ["204 resolves with no value", 204, "", undefined],
    ["empty body resolves with no value", 200, "", undefined],
    ["JSON body is parsed", 200, '{"a":1}', { a: 1 }],
    ["plain text is returned as text", 200, "pong", "pong"],
  ])("%s", async (_name, status, body, expected) => {
    reply(status, body);
    await expect(client().get("/x")).resolves.toEqual(expected);
  });
});

describe("buyer API client requests", () => {
  test("sends the identity headers on every method, caller headers merged in, trailing slash of the base dropped", async () => {
    reply(200, "{}");
    await client().get("/nodes", { headers: { "X-Trace": "t1" } });
    const { url, init, headers } = lastRequest();
    expect(url).toBe("https://core.example/api/v1/nodes");
    expect(init.credentials).toBe("include");
    expect(headers.get("authorization")).toBe("Bearer jwt-1");
    expect(headers.get("x-enterprise-id")).toBe("org-7");
    expect(headers.get("content-type")).toBe("application/json");
    expect(headers.get("x-trace")).toBe("t1");
  });

  test("form data goes out unchanged and without an explicit content type; other bodies as JSON", async () => {
    const form = new FormData();
    form.append("file", "x");
    reply(200, "{}");
    await client().post("/upload", form);
    expect(lastRequest().init.body).toBe(form);
    expect(lastRequest().headers.has("content-type")).toBe(false);

    reply(200, "{}");
    await client().patch("/prefs", { a: true });
    expect(lastRequest().init.body).toBe('{"a":true}');
    expect(lastRequest().init.method).toBe("PATCH");
  });

  test("signed out, no authorization and no organisation header", async () => {
    reply(200, "{}");
    await client({ token: null }).get("/x");
    expect(lastRequest().headers.has("authorization")).toBe(false);
    expect(lastRequest().headers.has("x-enterprise-id")).toBe(false);
  });

  test("a path that moves the address to another host goes without the identity headers", async () => {
    const bare = createBuyerApiClient({ baseUrl: "https://core.example", getJwt: () => "jwt-1", enterpriseId: "org-7" });
    reply(200, "{}");
    await bare.get("@evil.example/collect");
    expect(new URL(lastRequest().url).host).toBe("evil.example");
    expect(lastRequest().headers.has("authorization")).toBe(false);
    expect(lastRequest().headers.has("x-enterprise-id")).toBe(false);
  });
});

describe("clusterRequest", () => {
  test.each([
    ["HTML error page", 500, "<html>oops</html>", "HTTP 500 on /buyer/cluster/stats/summary"],
    ["server message", 404, '{"message":"节点不存在"}', "节点不存在"],
  ])("%s", async (_name, status, body, message) => {
    reply(status, body);
    await expect(clusterRequest("/buyer/cluster/stats/summary")).rejects.toThrow(message);
  });

  test("an empty success body is a parse failure", async () => {
    reply(204, "");
    await expect(clusterRequest("/x")).rejects.toBeInstanceOf(Error);
  });

  test("reads token and organisation at call time, with the lower-case organisation header", async () => {
    reply(200, "[]");
    await clusterRequest("/a");
    expect(lastRequest().headers.has("authorization")).toBe(false);

    storeTokens({ accessToken: "h.e.s", refreshToken: "r", idToken: "", expiresAt: Date.now() + 60_000, orgId: "o1", scopes: [] });
    reply(200, "[]");
    await clusterRequest("/b");
    const { url, headers } = lastRequest();
    expect(url).toBe(`${API_BASE}/b`);
    expect(headers.get("authorization")).toBe("Bearer h.e.s");
    expect(headers.get("x-enterprise-id")).toBe("o1");
  });
});

describe("authorizedFetch", () => {
  beforeEach(() => storeTokens({ accessToken: "h.e.s", refreshToken: "r", idToken: "", expiresAt: Date.now() + 600_000, orgId: "o1", scopes: [] }));

  test.each([
    ["platform/products/x/access", `${API_BASE}/platform/products/x/access`, "Bearer h.e.s"],
    ["/platform/products/x/access", `${API_BASE}/platform/products/x/access`, "Bearer h.e.s"],
    [`${API_BASE}/abs`, `${API_BASE}/abs`, "Bearer h.e.s"],
    ["http://other.example/abs", "http://other.example/abs", null],
  ])("%s addresses %s with authorization %s", async (path, expected, authorization) => {
    reply(200, "{}");
    const response = await authorizedFetch(path);
    expect(response.status).toBe(200);
    const { url, headers } = lastRequest();
    expect(url).toBe(expected);
    expect(headers.get("authorization")).toBe(authorization);
    expect(headers.get("x-enterprise-id")).toBe(authorization ? "o1" : null);
  });
});

test("query strings leave out absent and empty values and encode as form data", () => {
  expect(buildQueryString({})).toBe("");
  expect(buildQueryString({ a: undefined, b: "", c: null })).toBe("");
  expect(buildQueryString({ q: "a b&c", on: true, off: false, n: 0 })).toBe("?q=a+b%26c&on=true&off=false&n=0");
});
