import { describe, expect, test } from "vitest";
import { currentViewLink, openLinkOf } from "./viewLink";

const address = (path: string) => {
  const url = new URL(path, "tarvel-app://localhost");
  return { href: url.href, pathname: url.pathname, search: url.search, hash: url.hash };
};
// What the desktop program reads back out of an open link: the decoded "path" parameter.
const pathIn = (link: string) => new URL(link).searchParams.get("path");

describe("links to a view", () => {
  test.each([
    "/logs?node=edge-1&level=error&component=engine&keyword=%E8%B6%85%E6%97%B6",
    "/nodes?region=us-west-2&status=offline&node=n%2B1",
    "/tasks/live?status=failed&id=t-1#top",
    "/nodes/fleet?vm=vm%20a",
  ])("the desktop link of %s carries the whole address back", (path) => {
    const link = currentViewLink(address(path), true);
    expect(link.startsWith("tarvel-buyer-cluster://open?path=")).toBe(true);
    expect(pathIn(link)).toBe(path);
  });

  test("a browser copies the page's own address", () => {
    const page = { href: "http://localhost:5173/logs?node=a", pathname: "/logs", search: "?node=a", hash: "" };
    expect(currentViewLink(page, false)).toBe("http://localhost:5173/logs?node=a");
  });

  test.each(["//evil.example/x", "https://evil.example/", "/\t/evil.example", "logs"])("no link leads outside the console: %j", (path) => {
    expect(pathIn(openLinkOf(path))).toBe("/");
  });
});
