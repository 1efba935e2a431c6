import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { configure, render } from "@testing-library/react";
import type { ReactElement } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { vi } from "vitest";

// Pages render hundreds of elements; on a busy two-core machine the default second can pass
// before a fetched list shows.
configure({ asyncUtilTimeout: 5_000 });

// jsdom has no layout; the toolkit's tabs only need the observer to exist.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

/** Answers the views' requests from a table of path prefixes; records every URL asked for. */
export function stubClusterServer(answer: (url: URL, init?: RequestInit) => unknown) {
  const urls: URL[] = [];
  const fetchMock = vi.fn(async (input: string, init?: RequestInit) => {
    const url = new URL(input, "http://localhost");
    urls.push(url);
    const body = answer(url, init);
    if (body instanceof Response) return body;
    return new Response(JSON.stringify(body), { status: 200, headers: { "Content-Type": "application/json" } });
  });
  vi.stubGlobal("fetch", fetchMock);
  return { urls, requested: (path: string) => urls.filter((u) => u.pathname.endsWith(path)) };
}

let lastLocation = "";
function LocationProbe() {
  const location = useLocation();
  lastLocation = `${location.pathname}${location.search}`;
  return null;
}

/** Renders a page under a router at `entry`, with a fresh query cache that does not retry. */
export function renderView(page: ReactElement, entry: string, path = entry.split("?")[0]!) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false }, mutations: { retry: false } } });
  const view = render(
    <QueryClientProvider client={client}>
      <MemoryRouter initialEntries={[entry]}>
        <LocationProbe />
        <Routes>
          <Route path={path} element={page} />
        </Routes>
      </MemoryRouter>
    </QueryClientProvider>,
  );
  return { ...view, client, location: () => lastLocation };
}
