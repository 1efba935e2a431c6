import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { makeTokens, tokenResponse } from "../../testing/tokens";
import { pageNavigator } from "../app/pageNavigation";
import { setProductId } from "../app/productId";
import { clearLocalSession, readStoredTokens, storeTokens } from "../auth/sessionStore";
import { SsoResultScreen } from "./SsoResultScreen";
import { rememberSsoStart } from "./ssoStart";

// The question's code is fetched when it is first asked; its first load in a test can take a while.
const QUESTION_WAIT = { timeout: 10_000 };

const QUESTION = "用 SSO 结果替换当前登录账号?";
const fetchMock = vi.fn<typeof fetch>();
let loaded: string[];
beforeEach(() => {
  setProductId("buyer-cluster");
  clearLocalSession();
  loaded = [];
  vi.spyOn(pageNavigator, "load").mockImplementation((address) => void loaded.push(address));
  fetchMock.mockReset();
  fetchMock.mockImplementation(async () => new Response(JSON.stringify({ message: "票据无效" }), { status: 400 }));
  vi.stubGlobal("fetch", fetchMock);
});

function Home() {
  return <p data-testid="where">{useLocation().pathname}</p>;
}

function renderResult(query: string) {
  return render(
    <MemoryRouter initialEntries={[`/sso/result?${query}`]}>
      <Routes>
        <Route path="/sso/result" element={<SsoResultScreen />} />
        <Route path="/" element={<Home />} />
      </Routes>
    </MemoryRouter>,
  );
}

const exchanges = () => fetchMock.mock.calls.filter(([url]) => String(url).endsWith("/auth/sso/exchange"));
let serial = 0;
const freshTicket = () => `ticket-${++serial}`;

describe("the way back from a linked account", () => {
  test.each([
    ["javascript:alert(document.domain)", "/"],
    ["//evil.example/x", "/"],
    ["https://evil.example/", "/"],
    ["/tasks/live", "/tasks/live"],
    ["", "/"],
  ])("returnTo %j leads to %s", async (returnTo, expected) => {
    renderResult(`ok=1&reason=linked&returnTo=${encodeURIComponent(returnTo)}`);
    await userEvent.click(await screen.findByRole("button", { name: "返回" }));
    expect(loaded).toEqual([expected]);
  });
});

describe("a sign-in result the window did not ask for", () => {
  const MINUTE = 60_000;
  const stranger = makeTokens("u-stranger", "org-9", 15 * MINUTE, ["platform:admin"]);
  const SIGN_IN_QUESTION = "使用 SSO 结果登录为 stranger@evil.test(Evil 公司)?";
  const logouts = () => fetchMock.mock.calls.filter(([url]) => String(url).endsWith("/auth/logout"));

  beforeEach(() => {
    fetchMock.mockImplementation(async (url) =>
      String(url).endsWith("/auth/sso/exchange")
        ? new Response(
            JSON.stringify({ ...tokenResponse(stranger), email: "stranger@evil.test", company_name: "Evil 公司", enterprise_id: "org-9" }),
            { status: 200 },
          )
        : new Response(null, { status: 204 }),
    );
  });

  // Whether the page asks, and which question, for each way a result can arrive.
  test.each([
    ["signed in, no sign-in started", true, null, "ticket", QUESTION],
    ["signed in, started 2 minutes ago, nonce back", true, 2 * MINUTE, "nonce", null],
    ["signed in, started 2 minutes ago, another nonce", true, 2 * MINUTE, "other", QUESTION],
    ["signed in, started 11 minutes ago", true, 11 * MINUTE, "nonce", QUESTION],
    ["signed out, no sign-in started", false, null, "ticket", SIGN_IN_QUESTION],
    ["signed out, started, no nonce back", false, 2 * MINUTE, "none", SIGN_IN_QUESTION],
    ["signed out, started, nonce back", false, 2 * MINUTE, "nonce", null],
  ])("%s", async (_name, signedIn, startedAgo, stateBack, question) => {
    if (signedIn) storeTokens(makeTokens("u-current", "org-1"), "demo · admin", false);
    const nonce = startedAgo === null ? "" : rememberSsoStart("feishu", Date.now() - startedAgo);
    const state = stateBack === "nonce" ? nonce : stateBack === "other" ? "f00d" : "";
    renderResult(`ok=1&ticket=${freshTicket()}${state ? `&state=${state}` : ""}`);

    if (question) {
      const dialog = await screen.findByRole("alertdialog", { name: question }, QUESTION_WAIT);
      if (signedIn) expect(dialog).toHaveTextContent("stranger@evil.test(Evil 公司)");
      expect(readStoredTokens()?.accessToken).not.toBe(stranger.accessToken);
    } else {
      await waitFor(() => expect(readStoredTokens()?.accessToken).toBe(stranger.accessToken));
      expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    }
    expect(exchanges()).toHaveLength(1);
  });

  test("取消 keeps nothing of the stranger's sign-in and ends it on the server", async () => {
    localStorage.setItem("refresh_token", "rt-earlier");
    renderResult(`ok=1&ticket=${freshTicket()}`);
    await userEvent.click(await screen.findByRole("button", { name: "取消" }, QUESTION_WAIT));
    expect(await screen.findByTestId("where")).toHaveTextContent("/");
    expect(readStoredTokens()).toBeNull();
    expect(localStorage.getItem("refresh_token")).toBe("rt-earlier");
    await waitFor(() => expect(logouts()).toHaveLength(1));
    const [, init] = logouts()[0]!;
    expect(new Headers(init?.headers).get("Authorization")).toBe(`Bearer ${stranger.accessToken}`);
    expect(JSON.parse(String(init?.body))).toEqual({ refreshToken: stranger.refreshToken });
  });

  test("登录 takes the sign-in", async () => {
    renderResult(`ok=1&ticket=${freshTicket()}`);
    await userEvent.click(await screen.findByRole("button", { name: "登录" }, QUESTION_WAIT));
    await waitFor(() => expect(readStoredTokens()?.accessToken).toBe(stranger.accessToken));
    expect(localStorage.getItem("refresh_token")).toBe(stranger.refreshToken);
    expect(logouts()).toHaveLength(0);
  });

  test("one started sign-in vouches for one result only", async () => {
    const nonce = rememberSsoStart("feishu");
    const first = renderResult(`ok=1&ticket=${freshTicket()}&state=${nonce}`);
    await waitFor(() => expect(readStoredTokens()?.accessToken).toBe(stranger.accessToken));
    first.unmount();
    renderResult(`ok=1&ticket=${freshTicket()}&state=${nonce}`);
    expect(await screen.findByRole("alertdialog", { name: QUESTION }, QUESTION_WAIT)).toBeInTheDocument();
  });
});
