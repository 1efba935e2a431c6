import type { ComponentType, LazyExoticComponent } from "react";

// Pages of the platform screens (notifications, VM operations, browser binaries),
// keyed by route path. The frame shows a placeholder for any path not listed.
export const platformPages: Partial<Record<string, LazyExoticComponent<ComponentType>>> = {};
