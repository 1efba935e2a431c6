import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../testing/fakeShell";
import { makeTokens, tokenResponse } from "../../testing/tokens";
import { setProductId } from "../app/productId";
import { deriveUserKey } from "../auth/tokens";
import { HandoffListener } from "./HandoffListener";

// The question's code is fetched when it is first asked; its first load in a test can take a while.
const QUESTION_WAIT = { timeout: 10_000 };

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
  vi.stubGlobal("fetch", vi.fn(async () => new Response("{}", { status: 400 })));
});
afterEach(() => removeFakeShell());

function Where() {
  const location = useLocation();
  return <p data-testid="where">{location.pathname + location.search}</p>;
}

function renderListener() {
  return render(
    <MemoryRouter initialEntries={["/login"]}>
      <HandoffListener />
      <Routes>
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
}

test("SSO results queued before start are all taken; the last one stays on screen", async () => {
  shell.pendingSso.push("ok=0&reason=left", "ok=1&ticket=t2");
  renderListener();
  await vi.waitFor(() => expect(screen.getByTestId("where")).toHaveTextContent("/sso/result?ok=1&ticket=t2"));
  expect(shell.pendingSso).toEqual([]);
});

test("a live SSO result event navigates to the result screen, an empty one to its bare path", async () => {
  renderListener();
  await vi.waitFor(() => expect(shell.commandCalls("take_pending_sso_results")).toHaveLength(1));
  shell.emit("sso-result", "ok=1&reason=linked");
  await vi.waitFor(() => expect(screen.getByTestId("where")).toHaveTextContent("/sso/result?ok=1&reason=linked"));
  shell.emit("sso-result", "");
  await vi.waitFor(() => expect(screen.getByTestId("where")).toHaveTextContent(/^\/sso\/result$/));
});

test("a refused launcher ticket leaves the operator where they were", async () => {
  shell.pendingHandoffs.push("a".repeat(40));
  renderListener();
  await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(1));
  await new Promise((resolve) => setTimeout(resolve, 50)); // let the refused exchange settle
  expect(screen.getByTestId("where")).toHaveTextContent("/login");
});

test("a launcher ticket for another account asks first; 替换 takes it and opens the console", async () => {
  setProductId("buyer-cluster");
  const current = makeTokens("u-current", "o1");
  shell.store = { ...current, userKey: deriveUserKey(current.accessToken, current.orgId), updatedAt: 3 };
  const incoming = makeTokens("u-other", "o1", 60_000, ["launcher:buyer-cluster:read"]);
  vi.stubGlobal("fetch", vi.fn(async () => new Response(JSON.stringify(tokenResponse(incoming)), { status: 200 })));
  shell.pendingHandoffs.push("f".repeat(40));
  renderListener();

  await userEvent.click(await screen.findByRole("button", { name: "替换" }, QUESTION_WAIT));
  await vi.waitFor(() => expect(screen.getByTestId("where")).toHaveTextContent(/^\/$/));
  expect(shell.store?.accessToken).toBe(incoming.accessToken);
});
