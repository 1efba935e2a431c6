import { describe, expect, it } from "vitest";
import { classifyFailure, failureCategoryByKey } from "./failureCategories";

describe("classifyFailure", () => {
  it.each([
    ["navigation timeout after 30000ms", "timeout"],
    ["captcha challenge detected on product page", "captcha"],
    ["proxy connect failed: ECONNRESET", "proxy-network"],
    ["net::ERR_TUNNEL_CONNECTION_FAILED", "proxy-network"],
    ["Target closed: browser instance crashed", "browser-crash"],
    ["selector not found: #add-to-cart-button", "page-changed"],
    ["HTTP 503 from marketplace", "marketplace-error"],
    ["account session expired: sign-in required", "account-session"],
    ["account-cooling-down", "account-cooldown"],
    ["no-cluster-nodes", "no-capacity"],
    ["node heartbeat lost: task lease abandoned", "node-lost"],
    ["forced failure (simulator control)", "unclassified"],
    ["", "unclassified"],
    [undefined, "unclassified"],
  ])("%j is %s", (reason, key) => {
    expect(classifyFailure(reason).key).toBe(key);
  });

  it("labels the fallback 未分类 and resolves unknown keys to it", () => {
    expect(classifyFailure("something new").label).toBe("未分类");
    expect(failureCategoryByKey("no-such-key").label).toBe("未分类");
    expect(failureCategoryByKey("captcha").label).toBe("验证码拦截");
  });
});
