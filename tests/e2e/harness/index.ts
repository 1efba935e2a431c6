// Reusable pieces of the browser tests: start the simulator serving the built console,
// launch Chromium, sign in as a demo account, read the frame.
export { consoleDir, outputDir, repoRoot, simulatorBinary } from "./paths";
export { DEMO_PASSWORD, startSimulator, type RunningSimulator } from "./simulator";
export { CHROMIUM, launchBrowser, type LaunchedBrowser } from "./browser";
export { breadcrumbTrail, expectPath, railGroups, signInAs, submitSignIn } from "./console";
