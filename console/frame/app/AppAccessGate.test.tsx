import { act, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { makeTokens } from "../../testing/tokens";
import { clearLocalSession, storeTokens } from "../auth/sessionStore";
import { signOut } from "../auth/signOut";
import { AppAccessGate } from "./AppAccessGate";

vi.mock("../auth/signOut", () => ({ signOut: vi.fn() }));

const fetchMock = vi.fn<typeof fetch>();
const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status });
const accessRequests = () => fetchMock.mock.calls.filter(([url]) => String(url).includes("/platform/products/"));

function renderGate() {
  return render(
    <AppAccessGate productId="buyer-cluster">
      <p>console</p>
    </AppAccessGate>,
  );
}

beforeEach(() => {
  clearLocalSession();
  fetchMock.mockReset();
  vi.stubGlobal("fetch", fetchMock);
});

describe("application access gate", () => {
  test("a signed-out start shows the application without asking for access", async () => {
    renderGate();
    await screen.findByText("console");
    expect(accessRequests()).toHaveLength(0);
  });

  test("an allowed account gets the application; the request names the product and carries the session", async () => {
    storeTokens(makeTokens("u1", "o1"), undefined, false);
    fetchMock.mockResolvedValueOnce(json(200, { productId: "buyer-cluster", authorized: true }));
    renderGate();
    expect(screen.getByRole("status")).toHaveTextContent("正在验证应用授权");
    await screen.findByText("console");
    const [url, init] = accessRequests()[0]!;
    expect(String(url)).toMatch(/\/platform\/products\/buyer-cluster\/access$/);
    expect(new Headers(init!.headers).get("x-enterprise-id")).toBe("o1");
  });

  test.each([
    ["403", json(403, {}), "当前账号未获授权使用此应用，请联系管理员单独授权。"],
    ["500", json(500, {}), "暂时无法验证应用授权，请重试。"],
    ["another product", json(200, { productId: "other", authorized: true }), "应用授权验证失败，请重试。"],
    ["authorized as text", json(200, { productId: "buyer-cluster", authorized: "true" }), "应用授权验证失败，请重试。"],
  ])("denied on %s", async (_name, response, text) => {
    storeTokens(makeTokens("u1", "o1"), undefined, false);
    fetchMock.mockResolvedValueOnce(response);
    renderGate();
    await screen.findByText(text);
    expect(screen.getByRole("heading")).toHaveTextContent("无法进入此应用");
    expect(screen.queryByText("console")).toBeNull();
  });

  test("a check slower than 10 s times out, and 重新检查 starts a new one", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      storeTokens(makeTokens("u1", "o1"), undefined, false);
      fetchMock.mockImplementationOnce((_url, init) => new Promise((_resolve, reject) => {
        init!.signal!.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      }));
      renderGate();
      await vi.waitFor(() => expect(accessRequests()).toHaveLength(1));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(10_050);
      });
      expect(screen.getByText("应用授权验证超时，请重试。")).toBeInTheDocument();

      fetchMock.mockResolvedValueOnce(json(200, { productId: "buyer-cluster", authorized: true }));
      await act(async () => screen.getByRole("button", { name: "重新检查" }).click());
      await screen.findByText("console");
      expect(accessRequests()).toHaveLength(2);
    } finally {
      vi.useRealTimers();
    }
  });

  test("a refresh that keeps identity and scopes keeps the application on screen; new scopes hide it until checked", async () => {
    const tokens = makeTokens("u1", "o1");
    storeTokens(tokens, undefined, false);
    fetchMock.mockResolvedValue(json(200, { productId: "buyer-cluster", authorized: true }));
    renderGate();
    await screen.findByText("console");

    let answer!: (r: Response) => void;
    fetchMock.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    act(() => storeTokens({ ...tokens, accessToken: `${tokens.accessToken}x`, expiresAt: Date.now() + 900_000 }, undefined, false));
    expect(screen.getByText("console")).toBeInTheDocument();
    await act(async () => answer(json(200, { productId: "buyer-cluster", authorized: true })));

    fetchMock.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    act(() => storeTokens({ ...tokens, scopes: [...tokens.scopes, "buyer:cluster:manage"] }, undefined, false));
    expect(screen.queryByText("console")).toBeNull();
    await act(async () => answer(json(200, { productId: "buyer-cluster", authorized: true })));
    await screen.findByText("console");
  });

  test("a failed sign-out shows its error on the refusal it came from, never on the next check", async () => {
    vi.mocked(signOut).mockRejectedValueOnce(new Error("session lock busy"));
    storeTokens(makeTokens("u1", "o1"), undefined, false);
    fetchMock.mockResolvedValueOnce(json(403, {}));
    renderGate();
    await screen.findByText("当前账号未获授权使用此应用，请联系管理员单独授权。");
    await act(async () => screen.getByRole("button", { name: "退出当前账号" }).click());
    await screen.findByText("session lock busy");

    // Another window signs in as someone else: the gate checks again and says so.
    fetchMock.mockImplementationOnce(() => new Promise(() => {}));
    act(() => storeTokens(makeTokens("u2", "o1"), undefined, false));
    expect(screen.getByRole("heading")).toHaveTextContent("正在验证应用授权");
    expect(screen.getByText("请稍候…")).toBeInTheDocument();
    expect(screen.queryByText("session lock busy")).toBeNull();
  });
});
