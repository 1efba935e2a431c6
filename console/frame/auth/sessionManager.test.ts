import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../testing/fakeShell";
import { makeJwt, makeTokens, tokenResponse } from "../../testing/tokens";
import { setProductId } from "../app/productId";
import { commitSession } from "./commitSession";
import { loginWithPassword, LOGIN_REFUSED } from "./loginWithPassword";
import { isMissingCommandError, pendingShellWrite, queueShellCommand } from "./shellCommands";
import {
  clearLocalSession,
  currentAccessToken,
  hasValidSession,
  onUserChanged,
  readStoredTokens,
  storeTokens,
} from "./sessionStore";
import { REFRESH_EXPIRED, REFRESH_STALE_RESPONSE, refreshSession, restoreSession } from "./sessionSync";
import { pageNavigator } from "../app/pageNavigation";
import { signOut } from "./signOut";
import { deriveUserKey, type AuthTokens } from "./tokens";

const fetchMock = vi.fn<typeof fetch>();
let shell: FakeShell;

const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

const storeRecordOf = (tokens: AuthTokens) => ({
  ...tokens,
  userKey: deriveUserKey(tokens.accessToken, tokens.orgId),
  updatedAt: 10,
});

const requestsTo = (suffix: string) => fetchMock.mock.calls.filter(([url]) => String(url).endsWith(suffix));

beforeEach(() => {
  setProductId("buyer-cluster");
  removeFakeShell();
  clearLocalSession();
  fetchMock.mockReset();
  vi.stubGlobal("fetch", fetchMock);
  vi.spyOn(pageNavigator, "load").mockImplementation(() => undefined);
  shell = installFakeShell();
});
afterEach(() => removeFakeShell());

describe("refresh races between windows", () => {
  test("a newer set refreshed by another window is adopted without calling the server", async () => {
    const mine = makeTokens("u1", "o1", 60_000);
    storeTokens(mine, undefined, false);
    const theirs = { ...makeTokens("u1", "o1"), idToken: "" };
    shell.store = storeRecordOf(theirs);

    const result = await refreshSession("o1");

    expect(result.accessToken).toBe(theirs.accessToken);
    expect(readStoredTokens()?.refreshToken).toBe(theirs.refreshToken);
    expect(requestsTo("/auth/refresh")).toHaveLength(0);
  });

  test("a 401 because the other window used the refresh token first adopts the other window's set", async () => {
    const mine = makeTokens("u1", "o1", 60_000);
    storeTokens(mine, undefined, false);
    shell.store = storeRecordOf(mine);
    const theirs = makeTokens("u1", "o1");
    fetchMock.mockImplementationOnce(async () => {
      shell.store = storeRecordOf(theirs); // the other window wrote while our request was out
      return json(401, { message: "used" });
    });

    const result = await refreshSession("o1");

    expect(result.refreshToken).toBe(theirs.refreshToken);
    expect(readStoredTokens()?.accessToken).toBe(theirs.accessToken);
  });

  test("callers racing in one window share one server call", async () => {
    const mine = makeTokens("u1", "o1", 60_000);
    storeTokens(mine, undefined, false);
    shell.store = storeRecordOf(mine);
    const next = makeTokens("u1", "o1");
    fetchMock.mockResolvedValueOnce(json(200, tokenResponse(next)));

    const [a, b] = await Promise.all([refreshSession("o1"), refreshSession("o1")]);

    expect(a).toBe(b);
    expect(requestsTo("/auth/refresh")).toHaveLength(1);
    expect(shell.store?.accessToken).toBe(next.accessToken);
    const body = JSON.parse(String(requestsTo("/auth/refresh")[0]![1]!.body));
    expect(body).toEqual({ organizationId: "o1", refreshToken: mine.refreshToken });
  });

  test("a refresh answered after sign-out started is dropped and stores nothing", async () => {
    const mine = makeTokens("u1", "o1", 60_000);
    storeTokens(mine, undefined, false);
    shell.store = storeRecordOf(mine);
    let answer!: (response: Response) => void;
    fetchMock.mockImplementationOnce(() => new Promise<Response>((resolve) => (answer = resolve)));
    fetchMock.mockResolvedValue(json(200, {}));

    const refreshing = refreshSession("o1");
    await vi.waitFor(() => expect(requestsTo("/auth/refresh")).toHaveLength(1));
    await signOut(null);
    answer(json(200, tokenResponse(makeTokens("u1", "o1"))));

    await expect(refreshing).rejects.toThrow(REFRESH_STALE_RESPONSE);
    expect(readStoredTokens()).toBeNull();
    expect(shell.store?.loggedOut).toBe(true);
  });

  test.each([
    [401, REFRESH_EXPIRED, true],
    [503, "会话续期暂时失败（HTTP 503），请稍后重试", false],
  ])("server answers %i: fails with \"%s\", session cleared: %s", async (status, text, cleared) => {
    removeFakeShell();
    storeTokens(makeTokens("u1", "o1", 60_000));
    fetchMock.mockResolvedValueOnce(json(status, {}));
    await expect(refreshSession()).rejects.toThrow(text);
    expect(readStoredTokens() === null).toBe(cleared);
    expect(window.localStorage.getItem("refresh_token") === null).toBe(cleared);
  });
});

describe("restoring against the shell's store", () => {
  test("another user's session in the store replaces the page's, announcing the identity change", async () => {
    storeTokens(makeTokens("u1", "o1"), "甲", false);
    const other = makeTokens("u2", "o1");
    shell.store = storeRecordOf(other);
    const changes: Array<[string | null, string | null]> = [];
    const stop = onUserChanged((next, previous) => changes.push([next, previous]));

    await expect(restoreSession()).resolves.toBe(true);
    stop();

    expect(readStoredTokens()?.accessToken).toBe(other.accessToken);
    expect(window.localStorage.getItem("tarvel_display_name")).toBeNull();
    expect(changes).toEqual([[null, "u1:o1"], ["u2:o1", null]]);
  });

  test("a store marked signed out signs the page out; a refresh then fails with session changed", async () => {
    storeTokens(makeTokens("u1", "o1", 60_000), undefined, false);
    shell.store = { loggedOut: true, updatedAt: 3 };
    await expect(refreshSession("o1")).rejects.toThrow("session changed");
    expect(readStoredTokens()).toBeNull();

    storeTokens(makeTokens("u1", "o1"), undefined, false);
    await expect(restoreSession()).resolves.toBe(false);
    expect(hasValidSession()).toBe(false);
  });

  test("an empty store while signed in gets the page's session back under an empty-store guard", async () => {
    const mine = makeTokens("u1", "o1");
    storeTokens(mine, undefined, false);
    shell.store = null;

    await expect(restoreSession()).resolves.toBe(true);

    const [write] = shell.commandCalls("write_session_credential");
    expect(write?.["expectedSession"]).toEqual({ accessToken: null, refreshToken: null, userKey: null, updatedAt: null });
    expect((shell.store as { accessToken?: string } | null)?.accessToken).toBe(mine.accessToken);
  });

  test("a shell event reconciles the page with the store", async () => {
    const { subscribeShellEvents } = await import("./subscribeShellEvents");
    storeTokens(makeTokens("u1", "o1"), undefined, false);
    const stop = subscribeShellEvents();
    shell.store = { loggedOut: true };
    shell.emit("tarvel-session-changed");
    await vi.waitFor(() => expect(readStoredTokens()).toBeNull());
    stop();
  });
});

describe("committing a sign-in", () => {
  test("a failed shell write puts back exactly the previous session", async () => {
    const previous = makeTokens("u1", "o1");
    storeTokens(previous, "公司 · 甲", false);
    window.sessionStorage.setItem("tarvel_auth_source", "password");
    shell.failures["write_session_credential"] = ["session io: disk full"];
    const next = makeTokens("u2", "o2");

    await expect(commitSession(next, "公司 · 乙")).rejects.toThrow("session io: disk full");

    expect(readStoredTokens()).toEqual(previous);
    expect(window.localStorage.getItem("tarvel_display_name")).toBe("公司 · 甲");
    expect(window.sessionStorage.getItem("tarvel_auth_source")).toBe("password");
    expect(window.localStorage.getItem("session_user_key")).toBe("u1:o1");
  });

  test("with no previous session a failed write leaves the page signed out", async () => {
    shell.failures["write_session_credential"] = ["boom"];
    await expect(commitSession(makeTokens("u2", "o2"), "x")).rejects.toThrow("boom");
    expect(readStoredTokens()).toBeNull();
    expect(window.localStorage.getItem("tarvel_display_name")).toBeNull();
  });
});

describe("the shell command queue", () => {
  test("a busy lock is retried after 100 ms and 200 ms, then succeeds", async () => {
    shell.failures["clear_session_credential"] = ["session lock busy", "session lock busy"];
    const started = Date.now();
    await queueShellCommand("clear_session_credential");
    expect(shell.commandCalls("clear_session_credential")).toHaveLength(3);
    expect(Date.now() - started).toBeGreaterThanOrEqual(290);
  });

  test("a third busy answer reaches the caller, and the queue goes on", async () => {
    shell.failures["clear_session_credential"] = ["session lock busy", "session lock busy", "session lock busy"];
    await expect(queueShellCommand("clear_session_credential")).rejects.toThrow("session lock busy");
    await expect(pendingShellWrite()).rejects.toThrow("session lock busy");
    await expect(queueShellCommand("clear_session_credential")).resolves.toBeUndefined();
  });

  test("commands run one at a time in the order queued", async () => {
    const order: string[] = [];
    shell.handlers["write_session_credential"] = async (args) => {
      await new Promise((resolve) => setTimeout(resolve, 20));
      order.push(String(args?.["accessToken"]));
    };
    shell.handlers["clear_session_credential"] = () => order.push("clear");
    void queueShellCommand("write_session_credential", { accessToken: "a" });
    await queueShellCommand("clear_session_credential");
    expect(order).toEqual(["a", "clear"]);
  });

  test.each([
    ["unknown command write_x", true],
    ["Command read_session_credential not found", true],
    ["not found: command", true],
    ["session changed", false],
    ["file not found", false],
  ])("%s is a missing command: %s", (text, missing) => {
    expect(isMissingCommandError(text)).toBe(missing);
  });
});

describe("password sign-in", () => {
  test.each([
    ["server message", json(401, { message: "密码错误" }), "密码错误"],
    ["no message", new Response("oops", { status: 500 }), LOGIN_REFUSED],
    ["too many attempts, the server's text", json(429, { message: "登录尝试过于频繁，请 42 秒后再试" }), "登录尝试过于频繁，请 42 秒后再试"],
    ["too many attempts, no text", new Response("", { status: 429, headers: { "Retry-After": "60" } }), "登录尝试过于频繁，请 60 秒后再试"],
    ["no application scope", json(200, { ...tokenResponse(makeTokens("u", "o")), scopes: ["buyer:cluster:read"] }), "当前账号未获授权使用此应用，请联系管理员单独授权。"],
  ])("%s", async (_name, response, message) => {
    fetchMock.mockResolvedValueOnce(response);
    await expect(loginWithPassword({ companyName: "demo", username: "a", password: "p" })).rejects.toThrow(message);
  });

  test("a sign-in overtaken by another session change fails with session changed", async () => {
    fetchMock.mockImplementationOnce(async () => {
      storeTokens(makeTokens("u9", "o9"), undefined, false);
      return json(200, tokenResponse(makeTokens("u1", "o1", 1, ["launcher:buyer-cluster:read"])));
    });
    await expect(loginWithPassword({ companyName: "demo", username: "a", password: "p" })).rejects.toThrow("session changed");
  });
});

describe("sign-out", () => {
  test("clears the store first, then the page, posts logout and loads the sign-in page", async () => {
    const tokens = makeTokens("u1", "o1");
    storeTokens(tokens);
    await pendingShellWrite();
    fetchMock.mockResolvedValueOnce(new Response(null, { status: 204 }));
    await signOut();
    expect(shell.store?.loggedOut).toBe(true);
    expect(readStoredTokens()).toBeNull();
    expect(requestsTo("/auth/logout")).toHaveLength(1);
    // The server ends the sign-in that the tokens name, whether or not its cookie comes along.
    const [, init] = requestsTo("/auth/logout")[0]!;
    expect(new Headers(init?.headers).get("Authorization")).toBe(`Bearer ${tokens.accessToken}`);
    expect(JSON.parse(String(init?.body))).toEqual({ refreshToken: tokens.refreshToken });
    expect(pageNavigator.load).toHaveBeenCalledWith("/login");
  });

  test("a failed clear keeps the page session and reports the failure", async () => {
    storeTokens(makeTokens("u1", "o1"), undefined, false);
    shell.failures["clear_session_credential"] = ["session io: read-only"];
    await expect(signOut()).rejects.toThrow("session io: read-only");
    expect(readStoredTokens()).not.toBeNull();
    expect(pageNavigator.load).not.toHaveBeenCalled();
  });
});

test("a set 20 s past expiry still supplies the bearer token but is no valid session", () => {
  removeFakeShell();
  const tokens = { ...makeTokens("u1", "o1"), expiresAt: Date.now() - 20_000 };
  storeTokens(tokens);
  expect(currentAccessToken()).toBe(tokens.accessToken);
  expect(hasValidSession()).toBe(false);
  storeTokens({ ...tokens, expiresAt: Date.now() - 31_000 });
  expect(currentAccessToken()).toBeNull();
});

test.each([
  ["user and organisation", makeJwt({ sub: "u1" }), "o9", "u1:o9"],
  ["no organisation", makeJwt({ sub: "u1" }), undefined, "u1:"],
  ["undecodable token", "not-a-token", "o9", ":o9"],
  ["payload that is not JSON", "a.bm90IGpzb24.c", "o9", ":o9"],
  ["UTF-8 and base64url alphabet", makeJwt({ sub: "用户?>>" }), "o", "用户?>>:o"],
])("user key: %s", (_name, token, org, key) => {
  expect(deriveUserKey(token, org)).toBe(key);
});
