import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { lazy, Suspense } from "react";
import { describe, expect, test, vi } from "vitest";
import { ChunkBoundary, ConsoleLoadFailed } from "./ChunkBoundary";
import { CHUNK_LOAD_TITLE, isChunkLoadError } from "./chunkLoadError";
import { PageErrorBoundary } from "./PageErrorBoundary";

const chunkFailure = () => new TypeError("Failed to fetch dynamically imported module: http://localhost:4200/assets/NodesPage-Ab12.js");

/** A lazily loaded part whose code cannot be fetched. */
const unfetchable = () => lazy(() => Promise.reject(chunkFailure()));

function Throws({ error }: { error: Error }): never {
  throw error;
}

describe("parts whose code cannot be fetched", () => {
  test.each([
    ["Chromium", "Failed to fetch dynamically imported module: http://x/assets/a.js", true],
    ["WebKit", "Importing a module script failed.", true],
    ["Gecko", "error loading dynamically imported module: http://x/assets/a.js", true],
    ["Vite's preload", "Unable to preload CSS for /assets/a.css", true],
    ["an ordinary failure", "Cannot read properties of undefined (reading 'map')", false],
  ])("%s: recognised as a missing chunk = %s", (_engine, message, expected) => {
    expect(isChunkLoadError(new TypeError(message))).toBe(expected);
  });

  test("the signed-in frame that cannot be fetched offers a reload instead of a blank window", async () => {
    const reload = vi.fn();
    vi.stubGlobal("location", { ...window.location, reload });
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const Frame = unfetchable();
    render(
      <ChunkBoundary fallback={(error) => <ConsoleLoadFailed error={error} />}>
        <Suspense fallback={<p>waiting</p>}>
          <Frame />
        </Suspense>
      </ChunkBoundary>,
    );
    expect(await screen.findByRole("status")).toHaveTextContent(CHUNK_LOAD_TITLE);
    await userEvent.click(screen.getByRole("button", { name: "重新加载" }));
    expect(reload).toHaveBeenCalledTimes(1);
  });

  test("a frame that fails for another reason says what failed", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(
      <ChunkBoundary fallback={(error) => <ConsoleLoadFailed error={error} />}>
        <Throws error={new Error("layout exploded")} />
      </ChunkBoundary>,
    );
    expect(screen.getByRole("status")).toHaveTextContent("控制台无法显示");
    expect(screen.getByRole("status")).toHaveTextContent("layout exploded");
  });

  test("a page whose code is missing offers only the reload; a page that throws keeps its retry", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const Page = unfetchable();
    const { unmount } = render(
      <PageErrorBoundary>
        <Suspense fallback={<p>waiting</p>}>
          <Page />
        </Suspense>
      </PageErrorBoundary>,
    );
    expect(await screen.findByText(CHUNK_LOAD_TITLE)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "重新加载" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "重试" })).toBeNull();
    unmount();

    render(
      <PageErrorBoundary>
        <Throws error={new Error("bad record")} />
      </PageErrorBoundary>,
    );
    expect(screen.getByText("bad record")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "重试" })).toBeInTheDocument();
  });
});
