// The platform and personal-settings screens, fetched together on the first visit to any of
// them so that none of their code weighs on the sign-in screen or the cluster views.
export { default as NotificationsPage } from "./notifications/NotificationsPage";
export { default as PersonalSettingsPage } from "./preferences/PersonalSettingsPage";
export { default as PlatformVmOpsPage } from "./vm-ops/PlatformVmOpsPage";
export { default as PlatformBrowserBinariesPage } from "./browser-binaries/PlatformBrowserBinariesPage";
