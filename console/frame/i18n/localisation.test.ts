import { createInstance } from "i18next";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { initLocalisation } from "./i18n";

const fetchMock = vi.fn<typeof fetch>();
const files: Record<string, () => Response> = {};

beforeEach(() => {
  fetchMock.mockReset();
  for (const key of Object.keys(files)) delete files[key];
  fetchMock.mockImplementation(async (url) => {
    const path = String(url).replace(/^https?:\/\/[^/]+/, "");
    return files[path]?.() ?? new Response("{}", { status: 200 });
  });
  vi.stubGlobal("fetch", fetchMock);
});

const requestsFor = (path: string) => fetchMock.mock.calls.filter(([url]) => String(url).endsWith(path)).length;

describe("translation loading", () => {
  test("loads the five namespaces of zh-CN only", async () => {
    const i18n = createInstance();
    await initLocalisation(i18n);
    const paths = fetchMock.mock.calls.map(([url]) => String(url).replace(/^https?:\/\/[^/]+/, "")).sort();
    expect(paths).toEqual(["auth", "cluster", "common", "compose", "nav"].map((ns) => `/locales/zh-CN/${ns}.json`));
  });

  test("a missing or unparsable file is not retried and lookups show the call site's default", async () => {
    files["/locales/zh-CN/auth.json"] = () => new Response("not found", { status: 404 });
    files["/locales/zh-CN/nav.json"] = () => new Response("{broken", { status: 200 });
    const i18n = createInstance();
    await initLocalisation(i18n);
    expect(i18n.t("login.company", { ns: "auth", defaultValue: "公司名称" })).toBe("公司名称");
    expect(i18n.t("groups.overview", { ns: "nav", defaultValue: "groups.overview" })).toBe("groups.overview");
    expect(requestsFor("/auth.json")).toBe(1);
    expect(requestsFor("/nav.json")).toBe(1);
  });

  test("server errors are retried after 350 ms, then 700 ms", async () => {
    let failures = 2;
    files["/locales/zh-CN/auth.json"] = () =>
      failures-- > 0 ? new Response("busy", { status: 503 }) : new Response('{"login":{"company":"公司"}}', { status: 200 });
    const i18n = createInstance();
    const started = Date.now();
    await initLocalisation(i18n);
    await vi.waitFor(() => expect(i18n.t("login.company", { ns: "auth", defaultValue: "x" })).toBe("公司"), { timeout: 3_000 });
    expect(requestsFor("/auth.json")).toBe(3);
    expect(Date.now() - started).toBeGreaterThanOrEqual(1_000);
  });
});
