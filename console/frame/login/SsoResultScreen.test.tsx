import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { pageNavigator } from "../app/pageNavigation";
import { SsoResultScreen } from "./SsoResultScreen";

let loaded: string[];
beforeEach(() => {
  loaded = [];
  vi.spyOn(pageNavigator, "load").mockImplementation((address) => void loaded.push(address));
});

function renderResult(query: string) {
  return render(
    <MemoryRouter initialEntries={[`/sso/result?${query}`]}>
      <Routes>
        <Route path="/sso/result" element={<SsoResultScreen />} />
      </Routes>
    </MemoryRouter>,
  );
}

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
