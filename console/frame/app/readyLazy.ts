import { lazy, type ComponentType, type LazyExoticComponent } from "react";

/** A code loader that remembers what it loaded, so that later users can have it at once. */
export interface RememberedLoad<M> {
  (): Promise<M>;
  /** The loaded module, once a load has finished. */
  loaded(): M | undefined;
}

export function rememberLoad<M>(load: () => Promise<M>): RememberedLoad<M> {
  let loaded: M | undefined;
  const run = () =>
    load().then((module) => {
      loaded = module;
      return module;
    });
  return Object.assign(run, { loaded: () => loaded });
}

/**
 * React's `lazy` over a remembered load: once the code is there (loaded for this component,
 * another one or ahead of time), the component renders at once. Plain `lazy` suspends on its
 * first render even when the module is already loaded; the loading state then shows, and React
 * holds the real screen back for its reveal throttle (300 ms).
 */
export function lazyFrom<M, P extends object>(
  source: RememberedLoad<M>,
  pick: (module: M) => ComponentType<P>,
): LazyExoticComponent<ComponentType<P>> {
  return lazy(() => {
    const module = source.loaded();
    if (module === undefined) return source().then((loaded) => ({ default: pick(loaded) }));
    // Answers as soon as React asks, so `lazy` resolves within the render that needs it.
    const ready = { default: pick(module) };
    const answered = { then: (resolve: (value: typeof ready) => void) => resolve(ready) };
    return answered as unknown as Promise<typeof ready>;
  });
}
