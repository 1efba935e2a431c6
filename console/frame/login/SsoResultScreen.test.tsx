import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { makeTokens } from "../../testing/tokens";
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

describe("a sign-in result the page did not ask for", () => {
  const MINUTE = 60_000;
  test.each([
    ["signed in, no sign-in started", true, null, true],
    ["signed in, sign-in started 2 minutes ago", true, 2 * MINUTE, false],
    ["signed in, sign-in started 11 minutes ago", true, 11 * MINUTE, true],
    ["signed out, no sign-in started", false, null, false],
  ])("%s: asks first = %s", async (_name, signedIn, startedAgo, asks) => {
    if (signedIn) storeTokens(makeTokens("u-current", "org-1"), "demo · admin", false);
    if (startedAgo !== null) rememberSsoStart("feishu", Date.now() - startedAgo);
    renderResult(`ok=1&ticket=${freshTicket()}`);

    if (asks) {
      expect(await screen.findByRole("alertdialog", { name: QUESTION }, QUESTION_WAIT)).toBeInTheDocument();
      expect(exchanges()).toHaveLength(0);
    } else {
      await waitFor(() => expect(exchanges()).toHaveLength(1));
      expect(screen.queryByText(QUESTION)).not.toBeInTheDocument();
    }
  });

  test("取消 keeps the signed-in account, spends no ticket and goes back to the console", async () => {
    const current = makeTokens("u-current", "org-1");
    storeTokens(current, "demo · admin", false);
    renderResult(`ok=1&ticket=${freshTicket()}`);
    await userEvent.click(await screen.findByRole("button", { name: "取消" }, QUESTION_WAIT));
    expect(await screen.findByTestId("where")).toHaveTextContent("/");
    expect(exchanges()).toHaveLength(0);
    expect(readStoredTokens()?.accessToken).toBe(current.accessToken);
  });

  test("替换 goes on with the exchange", async () => {
    storeTokens(makeTokens("u-current", "org-1"), "demo · admin", false);
    renderResult(`ok=1&ticket=${freshTicket()}`);
    await userEvent.click(await screen.findByRole("button", { name: "替换" }, QUESTION_WAIT));
    await waitFor(() => expect(exchanges()).toHaveLength(1));
    expect(await screen.findByText("票据无效")).toBeInTheDocument();
  });

  test("one started sign-in vouches for one result only", async () => {
    storeTokens(makeTokens("u-current", "org-1"), "demo · admin", false);
    rememberSsoStart("feishu");
    const first = renderResult(`ok=1&ticket=${freshTicket()}`);
    await waitFor(() => expect(exchanges()).toHaveLength(1));
    first.unmount();
    renderResult(`ok=1&ticket=${freshTicket()}`);
    expect(await screen.findByText(QUESTION)).toBeInTheDocument();
    expect(exchanges()).toHaveLength(1);
  });
});
