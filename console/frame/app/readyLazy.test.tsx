import { render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { describe, expect, test } from "vitest";
import { lazyFrom, rememberLoad } from "./readyLazy";

const Greeting = () => <p>ready</p>;

function renderInSuspense(Component: React.ComponentType) {
  return render(
    <Suspense fallback={<p>waiting</p>}>
      <Component />
    </Suspense>,
  );
}

describe("lazyFrom", () => {
  test("code loaded ahead of time renders in the first commit, without the waiting state", async () => {
    const source = rememberLoad(async () => ({ Greeting }));
    await source();
    renderInSuspense(lazyFrom(source, (module) => module.Greeting));
    expect(screen.getByText("ready")).toBeInTheDocument();
    expect(screen.queryByText("waiting")).toBeNull();
  });

  test("code not yet loaded shows the waiting state, then the component, and is remembered", async () => {
    let finish: (module: { Greeting: typeof Greeting }) => void = () => undefined;
    const source = rememberLoad(() => new Promise<{ Greeting: typeof Greeting }>((resolve) => (finish = resolve)));
    renderInSuspense(lazyFrom(source, (module) => module.Greeting));
    expect(screen.getByText("waiting")).toBeInTheDocument();
    expect(source.loaded()).toBeUndefined();
    finish({ Greeting });
    expect(await screen.findByText("ready")).toBeInTheDocument();
    expect(source.loaded()).toEqual({ Greeting });
  });

  test("a failed load is not remembered, so a later load can still succeed", async () => {
    let attempts = 0;
    const source = rememberLoad(async () => {
      attempts += 1;
      if (attempts === 1) throw new TypeError("Failed to fetch dynamically imported module");
      return { Greeting };
    });
    await expect(source()).rejects.toThrow("Failed to fetch");
    expect(source.loaded()).toBeUndefined();
    await expect(source()).resolves.toEqual({ Greeting });
    expect(source.loaded()).toEqual({ Greeting });
  });
});
