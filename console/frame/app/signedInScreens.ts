// The signed-in console (its frame, route table and page switch), fetched apart from the
// sign-in screen: a browser showing the sign-in screen does not need it yet.
export { SignedInRoutes } from "./SignedInRoutes";
