import { describe, expect, it } from "vitest";
import type { OpsVm } from "./types";
import { certCell, domainLabel, healthCheckTargets, inBatches, issuerOrganisation, localCertState, shortVmId } from "./vmOpsRules";

describe("shortVmId", () => {
  it.each([
    ["vm-1", "vm-1"],
    ["vm-12345678", "vm-12345678"],
    ["vm-123456789", "vm-123…6789"],
    ["i-0abcdef1234567890", "i-0abc…7890"],
  ])("%s reads %s", (id, shown) => {
    expect(shortVmId(id)).toBe(shown);
  });

  it("shows a domain by its first label", () => {
    expect(domainLabel("use1-07.tunnel.tarvel.example")).toBe("use1-07");
    expect(domainLabel("bare")).toBe("bare");
  });
});

describe("local certificate state", () => {
  it.each([
    [{ exists: true, daysUntilExpiry: 15 }, "健康", true],
    [{ exists: true, daysUntilExpiry: 14 }, "即将过期", false],
    [{ exists: true, daysUntilExpiry: -2 }, "即将过期", false],
    [{ exists: true }, "健康", true],
    [{ exists: false, daysUntilExpiry: 90 }, "缺失", false],
    [undefined, "缺失", false],
  ])("%j is %s", (cert, label, healthy) => {
    expect(localCertState(cert)).toMatchObject({ label, healthy });
  });

  it.each([
    ["C=US, O=Let's Encrypt, CN=R11", "Let's Encrypt"],
    ["CN=R11", "-"],
    [undefined, "-"],
  ])("issuer %s names %s", (issuer, organisation) => {
    expect(issuerOrganisation(issuer)).toBe(organisation);
  });
});

describe("certificate cell", () => {
  it.each([
    [31, "success"],
    [30, "warning"],
    [8, "warning"],
    [7, "danger"],
    [0, "danger"],
  ])("%i days left is %s", (days, tone) => {
    expect(certCell({ certDaysLeft: days, certNotAfter: "2026-05-01" }, false)).toEqual({
      kind: "days",
      days,
      tone,
      notAfter: "2026-05-01",
    });
  });

  it.each([
    [{ certDaysLeft: 40 }, true, "checking"],
    [undefined, false, "unchecked"],
    [{ checkError: "ssh timeout", certDaysLeft: 40 }, false, "error"],
    [{ certNotAfter: "x" }, false, "none"],
  ])("%j (checking %s) is %s", (health, checking, kind) => {
    expect(certCell(health, checking).kind).toBe(kind);
  });
});

describe("full health check", () => {
  const vm = (id: string, over: Partial<OpsVm> = {}): OpsVm => ({
    id,
    enterpriseId: "ent-demo",
    provider: "aws",
    region: "us-east-1",
    publicIp: "10.0.0.1",
    status: "running",
    hasLoginPassword: true,
    ...over,
  });

  it("takes the VMs with a password and an address, destroyed ones included", () => {
    const vms = [vm("a"), vm("b", { publicIp: null }), vm("c", { hasLoginPassword: false }), vm("d", { status: "deleted" })];
    expect(healthCheckTargets(vms).map((v) => v.id)).toEqual(["a", "d"]);
  });

  it("runs three at a time and starts a batch only when the previous one is done", async () => {
    const started: number[] = [];
    const finish: (() => void)[] = [];
    let inFlight = 0;
    let most = 0;
    const run = inBatches([1, 2, 3, 4, 5, 6, 7], 3, (n) => {
      started.push(n);
      inFlight++;
      most = Math.max(most, inFlight);
      return new Promise<void>((resolve) =>
        finish.push(() => {
          inFlight--;
          resolve();
        }),
      );
    });
    const settle = () => new Promise((r) => setTimeout(r, 0));
    await settle();
    expect(started).toEqual([1, 2, 3]);
    finish[0]!();
    finish[1]!();
    await settle();
    expect(started).toEqual([1, 2, 3]);
    finish[2]!();
    await settle();
    expect(started).toEqual([1, 2, 3, 4, 5, 6]);
    finish.slice(3).forEach((f) => f());
    await settle();
    expect(started).toEqual([1, 2, 3, 4, 5, 6, 7]);
    finish[6]!();
    await run;
    expect(most).toBe(3);
  });
});
