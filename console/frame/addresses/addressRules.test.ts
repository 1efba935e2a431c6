import { describe, expect, test } from "vitest";
import { externalLink, inAppPath, mayCarryBearer } from "./addressRules";

describe("in-app destinations", () => {
  test.each([
    ["/", "/"],
    ["/tasks/live?status=failed#top", "/tasks/live?status=failed#top"],
    ["/nodes/a%2Fb", "/nodes/a%2Fb"],
  ])("the same-origin path %s is kept", (value, expected) => {
    expect(inAppPath(value)).toBe(expected);
  });

  test.each([
    ["javascript:alert(document.cookie)"],
    ["JaVaScRiPt:alert(1)"],
    ["data:text/html,<script>alert(1)</script>"],
    ["https://evil.example/"],
    ["//evil.example/x"],
    ["/\\evil.example"],
    ["/\t/evil.example"],
    ["/\n/evil.example"],
    [" /tasks"],
    ["tasks/live"],
    [""],
    [null],
    [undefined],
  ])("%j becomes /", (value) => {
    expect(inAppPath(value)).toBe("/");
  });
});

describe("external links", () => {
  test.each([
    ["https://files.example/a.har?sig=1", "https://files.example/a.har?sig=1"],
    ["http://127.0.0.1:4200/artifacts/x.png", "http://127.0.0.1:4200/artifacts/x.png"],
  ])("the http(s) address %s is kept", (value, expected) => {
    expect(externalLink(value)).toBe(expected);
  });

  test.each([
    ["javascript:alert(1)"],
    ["java\tscript:alert(1)"],
    ["data:text/html,x"],
    ["file:///etc/passwd"],
    ["tarvel-buyer-cluster://sso/result?ok=1"],
    ["/relative/path"],
    [""],
    [undefined],
  ])("%j is refused", (value) => {
    expect(externalLink(value)).toBeNull();
  });
});

describe("bearer token destinations", () => {
  const base = "http://localhost:4200/api/v1";
  test.each([
    [`${base}/buyer/cluster/tasks`, true],
    ["http://localhost:4200/other", true],
    ["http://localhost:4201/api/v1/x", false],
    ["https://localhost:4200/api/v1/x", false],
    ["http://localhost:4200@evil.example/api/v1", false],
    ["http://evil.example/api/v1", false],
    ["not an address", false],
  ])("%s → %s", (url, allowed) => {
    expect(mayCarryBearer(url, base)).toBe(allowed);
  });
});
