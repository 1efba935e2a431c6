import { describe, expect, it } from "vitest";
import type { ClusterNode } from "../api/types";
import { capacityByRegion, regionName, toggleRegion } from "./regions";

const node = (region: string, status: string, activeTasks?: number): ClusterNode => ({
  id: `${region}-${status}`,
  nodeName: "n",
  region,
  engine: "lightpanda",
  status,
  createdAt: "2026-03-01T00:00:00Z",
  ...(activeTasks === undefined ? {} : { activeTasks }),
});

describe("regions", () => {
  it("counts nodes per region in order of first occurrence; every status but online counts as offline", () => {
    const nodes = [
      node("eu-west-1", "online", 3),
      node("us-east-1", "draining", 1),
      node("eu-west-1", "provisioning"),
      node("sa-east-1", "offline"),
      node("us-east-1", "online", 2),
    ];
    expect(capacityByRegion(nodes)).toEqual([
      { region: "eu-west-1", online: 1, offline: 1, activeTasks: 3 },
      { region: "us-east-1", online: 1, offline: 1, activeTasks: 3 },
      { region: "sa-east-1", online: 0, offline: 1, activeTasks: 0 },
    ]);
  });

  it.each([
    [[], "eu-west-1", ["eu-west-1"]],
    [["eu-west-1"], "us-east-1", ["eu-west-1", "us-east-1"]],
    [["eu-west-1", "us-east-1", "cn-north-1"], "us-east-1", ["eu-west-1", "cn-north-1"]],
    [["eu-west-1", "cn-north-1"], "us-east-1", ["eu-west-1", "cn-north-1", "us-east-1"]],
  ])("%j toggled with %s gives %j", (chosen, code, expected) => {
    expect(toggleRegion(chosen, code)).toEqual(expected);
  });

  it("names known regions and shows unknown codes as they are", () => {
    expect(regionName("ap-northeast-1")).toBe("AP Northeast (Tokyo)");
    expect(regionName("sa-east-1")).toBe("sa-east-1");
  });
});
