import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../testing/fakeShell";
import { makeJwt, makeTokens, tokenResponse } from "../../testing/tokens";
import { setProductId } from "../app/productId";
import { clearLocalSession, readStoredTokens, storeTokens } from "../auth/sessionStore";
import { deriveUserKey } from "../auth/tokens";
import { exchangeLauncherTicket } from "./launcherHandoff";
import { accountFor, forgetCompany, readLoginHistory, rememberLogin } from "./loginHistory";
import { deletePassword, hasSavedPassword, loadPassword, savePassword } from "./passwordVault";
import { ssoDisplayName } from "./ssoDisplayName";
import { exchangeSsoTicket } from "./ssoExchange";
import { ssoReasonText } from "./ssoProviders";

const fetchMock = vi.fn<typeof fetch>();
const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status });

beforeEach(() => {
  setProductId("buyer-cluster");
  clearLocalSession();
  fetchMock.mockReset();
  vi.stubGlobal("fetch", fetchMock);
});

describe("login history", () => {
  test("keeps one record per company, most recent first, at most ten", () => {
    for (let i = 1; i <= 11; i += 1) rememberLogin(`c${i}`, `u${i}`);
    rememberLogin("c5", "someone-else");
    const companies = readLoginHistory().records.map((r) => r.company);
    expect(companies).toEqual(["c5", "c11", "c10", "c9", "c8", "c7", "c6", "c4", "c3", "c2"]);
    expect(accountFor("c5")).toBe("someone-else");
    expect(accountFor("c1")).toBe("");
  });

  test("forgetting a company drops its saved passwords but no other company's", async () => {
    rememberLogin("acme", "a");
    rememberLogin("acme-two", "b");
    await savePassword("acme", "a", "pw-a");
    await savePassword("acme-two", "b", "pw-b");
    forgetCompany("acme");
    expect(Object.keys(readLoginHistory().savedPasswords)).toEqual(["acme-two::b"]);
    expect(readLoginHistory().records.map((r) => r.company)).toEqual(["acme-two"]);
  });

  test("an unreadable stored value counts as an empty history", () => {
    window.localStorage.setItem("tarvel_login_history", "{not json");
    expect(readLoginHistory()).toEqual({ records: [], savedPasswords: {} });
  });
});

describe("saved passwords", () => {
  test("round-trip within the window session, never in the clear, fresh nonce each time", async () => {
    await savePassword("demo", "admin", "s3cret pass");
    const first = readLoginHistory().savedPasswords["demo::admin"]!;
    expect(atob(first)).not.toContain("s3cret");
    await expect(loadPassword("demo", "admin")).resolves.toBe("s3cret pass");
    await savePassword("demo", "admin", "s3cret pass");
    expect(readLoginHistory().savedPasswords["demo::admin"]).not.toBe(first);
  });

  test("stored under the trimmed names and found with the fields as typed", async () => {
    await savePassword("demo", "admin", "pw");
    expect(Object.keys(readLoginHistory().savedPasswords)).toEqual(["demo::admin"]);
    await expect(loadPassword(" demo ", "admin\t")).resolves.toBe("pw");
    expect(hasSavedPassword("demo ", " admin")).toBe(true);
  });

  test("a new window session (key gone) cannot read it; deleting removes it", async () => {
    await savePassword("demo", "admin", "pw");
    window.sessionStorage.removeItem("tarvel_enc_key");
    await expect(loadPassword("demo", "admin")).resolves.toBeNull();
    deletePassword("demo", "admin");
    expect(readLoginHistory().savedPasswords).toEqual({});
  });
});

describe("SSO exchange", () => {
  test("a ticket is exchanged once per page; a second request reuses the outcome", async () => {
    fetchMock.mockResolvedValue(json(200, { ...tokenResponse(makeTokens("u", "o")), scopes: ["platform:admin"] }));
    const [a, b] = await Promise.all([exchangeSsoTicket("t-1"), exchangeSsoTicket("t-1")]);
    const c = await exchangeSsoTicket("t-1");
    expect(a).toBe(b);
    expect(c).toBe(a);
    expect(a.ok).toBe(true);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  test.each([
    ["server message", json(400, { message: "票据已失效" }), "票据已失效"],
    ["bare status", new Response("", { status: 502 }), "HTTP 502"],
    ["no application scope", json(200, { ...tokenResponse(makeTokens("u", "o")), scopes: [] }), "当前账号未获授权使用此应用，请联系管理员单独授权。"],
  ])("failure: %s", async (_name, response, error) => {
    fetchMock.mockResolvedValueOnce(response);
    await expect(exchangeSsoTicket(`t-${_name}`)).resolves.toEqual({ ok: false, error });
  });

  test.each([
    ["linked", "飞书绑定成功"],
    ["no_company", "未找到该公司或企业未启用 SSO,请在登录页核对公司名称后重试"],
    ["", "SSO 登录失败"],
    ["toString", "SSO 登录失败"],
  ])("reason %j reads %s", (reason, text) => {
    expect(ssoReasonText(reason)).toBe(text);
  });
});

describe("SSO display name", () => {
  const access = makeJwt({ sub: "u7", username: "operator" });
  test.each([
    ["the e-mail when the provider gave one", { email: "op@demo.tarvel.test", access_token: access }, "op@demo.tarvel.test"],
    ["the account from the access token without e-mail", { access_token: access }, "operator"],
    ["the account from the access token for an empty e-mail", { email: " ", access_token: access }, "operator"],
    ["the id token's account when the access token names none", { access_token: makeJwt({ sub: "u7" }), id_token: makeJwt({ preferred_username: "op" }) }, "op"],
  ])("is %s", (_name, body, shown) => {
    expect(ssoDisplayName(body)).toBe(shown);
  });
});

describe("launcher handoff", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell();
  });
  afterEach(() => removeFakeShell());

  const handoffBody = (sub: string, org: string, extra: Record<string, unknown> = {}) => ({
    ...tokenResponse(makeTokens(sub, org, 60_000, ["launcher:buyer-cluster:read"])),
    ...extra,
  });

  // An empty store has no identity to compare with: anyone's ticket would sign it (and every
  // local tool reading it) in, so the operator is asked, with the account named.
  test.each([
    ["取消", false],
    ["登录", true],
  ])("into a store that never held a session only on the operator's word; %s decides", async (_answer, take) => {
    const body = handoffBody("u1", "o1", { expires_at: Date.now() + 600_000, email: "u1@o1.test", company_name: "O1 公司" });
    fetchMock.mockResolvedValueOnce(json(200, body));
    const confirm = vi.fn(async () => take);
    await expect(exchangeLauncherTicket("a".repeat(40), confirm)).resolves.toBe(take);
    expect(confirm).toHaveBeenCalledWith({ text: "使用启动票据登录为 u1@o1.test(O1 公司)?", confirm: "登录" });
    expect(readStoredTokens()?.orgId ?? null).toBe(take ? "o1" : null);
    expect(shell.commandCalls("write_session_credential")).toHaveLength(take ? 1 : 0);
    if (take) {
      expect(shell.commandCalls("write_session_credential")[0]?.["expectedSession"]).toEqual({
        accessToken: null,
        refreshToken: null,
        userKey: null,
        updatedAt: null,
      });
    } else {
      const logout = fetchMock.mock.calls.find(([url]) => String(url).endsWith("/auth/logout"));
      expect(JSON.parse(String(logout?.[1]?.body))).toEqual({ refreshToken: body.refresh_token });
    }
  });

  test("refuses tokens of another user than the one in the store", async () => {
    const other = makeTokens("u2", "o1");
    shell.store = { ...other, userKey: deriveUserKey(other.accessToken, other.orgId), updatedAt: 4 };
    fetchMock.mockResolvedValueOnce(json(200, handoffBody("u1", "o1")));
    await expect(exchangeLauncherTicket("b".repeat(40))).resolves.toBe(false);
    expect(readStoredTokens()).toBeNull();
    expect(shell.store?.accessToken).toBe(other.accessToken);
  });

  test.each([
    ["取消", false],
    ["替换", true],
  ])("asks before replacing another user's session; %s decides", async (_answer, replace) => {
    const other = makeTokens("u2", "o1");
    shell.store = { ...other, userKey: deriveUserKey(other.accessToken, other.orgId), updatedAt: 4 };
    fetchMock.mockResolvedValueOnce(json(200, handoffBody("u1", "o1")));
    const confirmReplace = vi.fn(async () => replace);
    await expect(exchangeLauncherTicket("d".repeat(40), confirmReplace)).resolves.toBe(replace);
    expect(confirmReplace).toHaveBeenCalledTimes(1);
    expect(shell.store?.userKey === deriveUserKey(other.accessToken, other.orgId)).toBe(!replace);
    expect(readStoredTokens()?.orgId ?? null).toBe(replace ? "o1" : null);
  });

  test("does not ask when the ticket belongs to the signed-in user", async () => {
    const same = makeTokens("u1", "o1");
    shell.store = { ...same, userKey: deriveUserKey(same.accessToken, same.orgId), updatedAt: 4 };
    fetchMock.mockResolvedValueOnce(json(200, handoffBody("u1", "o1")));
    const confirmReplace = vi.fn(async () => false);
    await expect(exchangeLauncherTicket("e".repeat(40), confirmReplace)).resolves.toBe(true);
    expect(confirmReplace).not.toHaveBeenCalled();
  });

  test.each([
    ["an expiry in the past", { expires_at: Date.now() - 1 }],
    ["no organisation", { org_id: undefined }],
    ["no application scope", { scopes: ["buyer:cluster:read"] }],
  ])("refuses a response with %s", async (_name, extra) => {
    fetchMock.mockResolvedValueOnce(json(200, handoffBody("u1", "o1", extra)));
    await expect(exchangeLauncherTicket("c".repeat(40))).resolves.toBe(false);
    expect(readStoredTokens()).toBeNull();
  });

  test("a store marked signed out ends the handoff without asking the server", async () => {
    shell.store = { loggedOut: true };
    storeTokens(makeTokens("u1", "o1"), undefined, false);
    await expect(exchangeLauncherTicket("d".repeat(40))).resolves.toBe(false);
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
