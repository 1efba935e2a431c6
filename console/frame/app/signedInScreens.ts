// The frame of the signed-in console and its page switch, fetched apart from the sign-in
// screen: a browser showing the sign-in screen does not need them yet.
export { ConsoleLayout } from "../layout/ConsoleLayout";
export { RoutedPage } from "./RoutedPage";
