import type { ComponentType, LazyExoticComponent } from "react";
import { lazyFrom, rememberLoad } from "../frame/app/readyLazy";
import { UnavailablePage } from "../frame/app/UnavailablePage";
import { findNavEntry } from "../frame/layout/navigationTable";

type PlatformModule = typeof import("./platformPages");

// One module for every platform route: the first visit fetches it, later ones reuse it.
// Once loaded, the other platform pages render at once, without a loading state in between.
const loadPlatformModule = rememberLoad(() => import("./platformPages"));

const fromModule = (pick: (module: PlatformModule) => ComponentType): LazyExoticComponent<ComponentType> =>
  lazyFrom(loadPlatformModule, pick);

// Areas of the accounts-and-proxies subsystem are not offered here; they keep the frame's
// not-available page but still load with the rest of the platform screens.
const notOffered = (path: string) => {
  const titleKey = findNavEntry(path)?.entry.labelKey ?? path;
  return fromModule(() => () => <UnavailablePage titleKey={titleKey} />);
};

// Pages of the platform screens, keyed by route path.
export const platformPages: Partial<Record<string, LazyExoticComponent<ComponentType>>> = {
  "/settings/notifications": fromModule((m) => m.NotificationsPage),
  "/settings/preferences": fromModule((m) => m.PersonalSettingsPage),
  "/platform/vm-ops": fromModule((m) => m.PlatformVmOpsPage),
  "/platform/browser-binaries": fromModule((m) => m.PlatformBrowserBinariesPage),
  "/platform/buyer-monitoring": notOffered("/platform/buyer-monitoring"),
  "/platform/proxy-providers": notOffered("/platform/proxy-providers"),
  "/platform/proxy-credentials": notOffered("/platform/proxy-credentials"),
};
