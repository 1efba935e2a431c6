import { describe, expect, test } from "vitest";
import { failureReasonText } from "./failureReasonText";
import { statusStyle } from "./taskStatus";
import { taskTypeInfo } from "./taskTypes";

// Keys come from the server; names of Object.prototype members must read as unknown keys.
describe.each(["constructor", "__proto__", "toString", "hasOwnProperty"])("the server's key %j", (key) => {
  test("is an unknown task status, shown as itself", () => {
    expect(statusStyle(key)).toEqual({ label: key, tone: "default", barClass: "bg-default-300" });
  });

  test("is an unknown task type, shown as itself with the generic icon", () => {
    const info = taskTypeInfo(key);
    expect(info.label).toBe(key);
    expect(info.Icon).toBe(taskTypeInfo("no-such-type").Icon);
  });

  test("is a raw failure reason, shown as itself", () => {
    expect(failureReasonText(key)).toBe(key);
  });
});
