import { describe, expect, it } from "vitest";
import { nodeStatusStyle } from "./nodeStatus";

describe("nodeStatusStyle", () => {
  it.each([
    ["provisioning", "准入中", "secondary"],
    ["online", "在线", "success"],
    ["offline", "离线", "default"],
    ["draining", "排空中", "warning"],
    ["error", "异常", "danger"],
    ["rebooting", "rebooting", "default"],
    ["", "", "default"],
  ])("%j is %s in %s", (status, label, tone) => {
    expect(nodeStatusStyle(status)).toEqual({ label, tone });
  });

  it("does not resolve inherited object keys as statuses", () => {
    expect(nodeStatusStyle("constructor")).toEqual({ label: "constructor", tone: "default" });
  });
});
