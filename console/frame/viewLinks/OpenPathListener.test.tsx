import { render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { installFakeShell, removeFakeShell, type FakeShell } from "../../testing/fakeShell";
import { OpenPathListener } from "./OpenPathListener";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
});
afterEach(() => removeFakeShell());

function Where() {
  const location = useLocation();
  return <p data-testid="where">{location.pathname + location.search}</p>;
}

const renderListener = () =>
  render(
    <MemoryRouter initialEntries={["/"]}>
      <OpenPathListener />
      <Routes>
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
const where = () => screen.getByTestId("where");

test("links that arrived before sign-in open once the signed-in console is there; the newest wins", async () => {
  shell.pendingOpenPaths.push("/nodes", "/logs?node=edge-1&level=error");
  renderListener();
  await vi.waitFor(() => expect(where()).toHaveTextContent("/logs?node=edge-1&level=error"));
  expect(shell.pendingOpenPaths).toEqual([]);
});

test("an announcement takes the queue, so the link it announces opens once and is not left behind", async () => {
  renderListener();
  await vi.waitFor(() => expect(shell.commandCalls("take_pending_open_paths")).toHaveLength(1));
  shell.pendingOpenPaths.push("/tasks/live?id=t-9");
  shell.emit("open-path", "/tasks/live?id=t-9");
  await vi.waitFor(() => expect(where()).toHaveTextContent("/tasks/live?id=t-9"));
  expect(shell.pendingOpenPaths).toEqual([]);

  // The same announcement again (a later launch announces a lone link twice): nothing left to open.
  shell.emit("open-path", "/tasks/live?id=t-9");
  await vi.waitFor(() => expect(shell.commandCalls("take_pending_open_paths")).toHaveLength(3));
  expect(where()).toHaveTextContent("/tasks/live?id=t-9");
});

test("a queued address outside the console opens the start page", async () => {
  shell.pendingOpenPaths.push("//evil.example/x");
  render(
    <MemoryRouter initialEntries={["/nodes"]}>
      <OpenPathListener />
      <Routes>
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
  await vi.waitFor(() => expect(where()).toHaveTextContent(/^\/$/));
});
