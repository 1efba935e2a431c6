// Navigation that outlives the component that asked for it. A sign-in changes the identity,
// which rebuilds the whole console (router included) while the sign-in flow is still running;
// moving the address directly lets whichever router is mounted next pick it up.

export function navigateOutsideRouter(path: string, replace = false): void {
  if (replace) window.history.replaceState(null, "", path);
  else window.history.pushState(null, "", path);
  window.dispatchEvent(new PopStateEvent("popstate"));
}

/** Loads an address as a new page (a full reload of the console there). */
export const pageNavigator = {
  load(address: string): void {
    window.location.assign(address);
  },
};
