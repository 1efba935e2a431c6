import { afterEach, describe, expect, it, vi } from "vitest";
import { digitsOnly, formatBinarySize, shortDigest } from "./binaryFormat";
import { editBody, editProblem, emptyPublishForm, publishBody, publishProblem } from "./binaryForms";
import { isWebAddress, openableAddress } from "./downloadAddress";
import { openExternal } from "./openExternal";

const toasts = vi.hoisted(() => ({ error: vi.fn() }));
vi.mock("../../frame/ui/toast", () => ({ toastError: toasts.error, toastSuccess: vi.fn(), toastInfo: vi.fn() }));

describe("size and digest display", () => {
  it.each([
    [null, "-"],
    [0, "-"],
    [-5, "-"],
    [1, "1 B"],
    [1023, "1023 B"],
    [1024, "1.00 KB"],
    [1536, "1.50 KB"],
    [1048576, "1.00 MB"],
    [481306838, "459.01 MB"],
    [1073741824, "1.00 GB"],
    [5 * 1024 ** 4, "5120.00 GB"],
  ])("%s bytes read %s", (bytes, text) => {
    expect(formatBinarySize(bytes)).toBe(text);
  });

  it.each([
    [null, "-"],
    ["", "-"],
    ["0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", "01234567…cdef"],
  ])("digest %s reads %s", (digest, text) => {
    expect(shortDigest(digest)).toBe(text);
  });

  it("keeps only digits in a size field", () => {
    expect(digitsOnly("12a3")).toBe("123");
    expect(digitsOnly(" 1,024 ")).toBe("1024");
  });
});

describe("download addresses", () => {
  it.each([
    ["https://cdn.example.com/a.zip", true],
    ["  HTTP://cdn.example.com/a.zip ", true],
    ["cdn.example.com/a.zip", false],
    ["//cdn.example.com/a.zip", false],
    ["ftp://cdn.example.com/a.zip", false],
    ["javascript:alert(1)", false],
    ["https://", false],
  ])("the form takes %j: %s", (text, accepted) => {
    expect(isWebAddress(text)).toBe(accepted);
  });

  it.each([
    ["https://cdn.example.com/a.zip", "https://cdn.example.com/a.zip"],
    [" HTTP://Cdn.Example.com/a.zip ", "HTTP://Cdn.Example.com/a.zip"],
    ["//cdn.example.com/a.zip", "https://cdn.example.com/a.zip"],
    ["cdn.example.com/a.zip", "https://cdn.example.com/a.zip"],
    ["releases.example.com", "https://releases.example.com"],
    ["cdn/x.zip", undefined],
    ["javascript:alert(1)", undefined],
    ["file:///etc/passwd", undefined],
  ])("%j opens as %s", (raw, url) => {
    expect(openableAddress(raw)).toBe(url);
  });
});

describe("openExternal", () => {
  afterEach(() => {
    delete window.__TARVEL_SHELL__;
    toasts.error.mockClear();
  });

  it("asks the desktop program to open the address, and toasts its refusal", async () => {
    const invoke = vi.fn().mockResolvedValueOnce(null).mockRejectedValueOnce("only http and https addresses");
    window.__TARVEL_SHELL__ = { invoke, listen: () => () => undefined };
    await openExternal("//cdn.example.com/a.zip");
    expect(invoke).toHaveBeenCalledWith("open_external_url", { url: "https://cdn.example.com/a.zip" });
    await openExternal("https://cdn.example.com/b.zip");
    expect(toasts.error).toHaveBeenCalledWith("无法打开链接:only http and https addresses");
  });

  it("opens a new tab without opener in a browser, and refuses what is not an address", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await openExternal("https://cdn.example.com/a.zip");
    expect(open).toHaveBeenCalledWith("https://cdn.example.com/a.zip", "_blank", "noopener,noreferrer");
    const long = `cdn/${"x".repeat(80)}`;
    await openExternal(long);
    expect(toasts.error).toHaveBeenCalledWith(`无法打开链接:URL 格式无效(${long.slice(0, 60)})`);
    expect(open).toHaveBeenCalledTimes(1);
  });
});

describe("form bodies", () => {
  const filled = {
    ...emptyPublishForm,
    kind: "lightpanda",
    platform: "ubuntu",
    version: " 0.3.0 ",
    downloadUrl: " https://cdn.example.com/lp.zip ",
    archiveType: "  ",
  };

  it("publishes trimmed values, zip by default, optional fields only when filled", () => {
    expect(publishBody(filled)).toEqual({
      kind: "lightpanda",
      platform: "ubuntu",
      version: "0.3.0",
      downloadUrl: "https://cdn.example.com/lp.zip",
      archiveType: "zip",
    });
    expect(publishBody({ ...filled, sha256: " ab ", sizeBytes: "1024", notes: " n ", archiveType: "dmg" })).toMatchObject({
      archiveType: "dmg",
      sha256: "ab",
      sizeBytes: 1024,
      notes: "n",
    });
  });

  it("corrects with the address only when digest, size and notes are cleared", () => {
    expect(editBody({ downloadUrl: " https://m.example.com/a.zip ", sha256: "", sizeBytes: "", notes: "" })).toEqual({
      downloadUrl: "https://m.example.com/a.zip",
    });
  });

  it.each([
    ["a version of spaces", { version: "   " }, "version 和 downloadUrl 必填"],
    ["no address", { downloadUrl: "" }, "version 和 downloadUrl 必填"],
    ["a relative address", { downloadUrl: "cdn.example.com/lp.zip" }, "downloadUrl 须为 http:// 或 https:// 开头的完整地址"],
    ["no digest", {}, "SHA-256 必填:64 位十六进制,节点下载后据此校验"],
    ["a plain http address and no digest", { downloadUrl: "http://cdn.example.com/lp.zip" }, "SHA-256 必填:64 位十六进制,节点下载后据此校验"],
    ["a digest of spaces", { sha256: "   " }, "SHA-256 必填:64 位十六进制,节点下载后据此校验"],
    ["a digest one digit short", { sha256: "a".repeat(63) }, "SHA-256 须为 64 位十六进制"],
    ["a digest that is not hex", { sha256: "g".repeat(64) }, "SHA-256 须为 64 位十六进制"],
    ["a complete form", { sha256: ` ${"A".repeat(64)} ` }, undefined],
  ])("publishing with %s", (_case, change, problem) => {
    expect(publishProblem({ ...filled, ...change })).toBe(problem);
  });

  it("refuses a correction that clears the digest", () => {
    const form = { downloadUrl: "http://m.example.com/a.zip", sha256: "", sizeBytes: "", notes: "" };
    expect(editProblem(form)).toBe("SHA-256 必填:64 位十六进制,节点下载后据此校验");
    expect(editProblem({ ...form, sha256: "f".repeat(64) })).toBeUndefined();
  });
});
