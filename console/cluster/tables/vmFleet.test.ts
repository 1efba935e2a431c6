import { describe, expect, it } from "vitest";
import { isEnrollable, ownerTypeStyle, provisionPhaseStyle, providerLabel, providerStyle, vmStatusTone } from "./vmFleet";

describe("VM fleet tables", () => {
  it.each([
    ["cluster-node", "集群节点", "secondary"],
    ["user", "员工 VM", "default"],
    ["shared-pool", "共享池", "default"],
    ["legacy-eip", "遗留 EIP", "default"],
    ["spot", "spot", "default"],
    [undefined, "—", "default"],
    ["constructor", "constructor", "default"],
  ])("owner type %j reads %s", (ownerType, label, tone) => {
    expect(ownerTypeStyle(ownerType)).toEqual({ label, tone });
  });

  it.each([
    ["running", "success"],
    ["active", "success"],
    ["creating", "warning"],
    ["error", "danger"],
    ["quarantine", "danger"],
    ["stopped", "default"],
    ["terminated", "default"],
    ["rebooting", "default"],
  ])("machine state %s is %s", (status, tone) => {
    expect(vmStatusTone(status)).toBe(tone);
  });

  it.each([
    ["creating", "创建中", "warning", true],
    ["cloud-init", "部署中", "warning", true],
    ["enrolling", "部署中", "warning", true],
    ["agent-ready", "agent 就绪", "warning", false],
    ["cert-ready", "证书就绪", "warning", false],
    ["ready", "就绪", "success", false],
    ["error", "失败", "danger", false],
    ["enroll-timeout", "部署超时", "danger", false],
    ["imaging", "imaging", "default", false],
  ])("phase %s is %s", (phase, label, tone, pulsing) => {
    expect(provisionPhaseStyle(phase)).toEqual({ label, tone, pulsing });
  });

  it.each([
    [{ status: "running", ownerType: "user" }, true],
    [{ status: "active", ownerType: "shared-pool" }, true],
    [{ status: "running", ownerType: undefined }, true],
    [{ status: "running", ownerType: "cluster-node" }, false],
    [{ status: "stopped", ownerType: "user" }, false],
    [{ status: "creating", ownerType: "user" }, false],
  ])("%j enrollable: %s", (vm, expected) => {
    expect(isEnrollable(vm)).toBe(expected);
  });

  it("knows the providers' examples and keeps an unknown provider's key", () => {
    expect(providerStyle("aliyun")).toEqual({ label: "阿里云", regionExample: "如 cn-hangzhou", specExample: "如 ecs.e-c1m2.large" });
    expect(providerStyle("mock")?.specExample).toBe("mock-spec");
    expect(providerStyle("oracle")).toBeUndefined();
    expect(providerLabel("google")).toBe("GCP");
    expect(providerLabel("oracle")).toBe("oracle");
  });
});
