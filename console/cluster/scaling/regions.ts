import type { ClusterNode } from "../api/types";

// Regions as the scaling views know them: display names, nodes per region, the preferred
// regions and the fixed routing of marketplaces to regions.

export const KNOWN_REGIONS = [
  { code: "us-west-2", name: "US West (Oregon)" },
  { code: "us-east-1", name: "US East (N. Virginia)" },
  { code: "eu-west-1", name: "EU West (Ireland)" },
  { code: "ap-southeast-1", name: "AP Southeast (Singapore)" },
  { code: "ap-northeast-1", name: "AP Northeast (Tokyo)" },
  { code: "cn-north-1", name: "China North (Beijing)" },
] as const;

/** The display name, or the code itself for a region the console does not know. */
export const regionName = (code: string): string => KNOWN_REGIONS.find((r) => r.code === code)?.name ?? code;

export interface RegionCapacity {
  region: string;
  online: number;
  /** Every node that is not online. */
  offline: number;
  activeTasks: number;
}

/** Nodes counted per region, regions in the order they first occur. */
export function capacityByRegion(nodes: ClusterNode[]): RegionCapacity[] {
  const byRegion = new Map<string, RegionCapacity>();
  for (const node of nodes) {
    let entry = byRegion.get(node.region);
    if (!entry) {
      entry = { region: node.region, online: 0, offline: 0, activeTasks: 0 };
      byRegion.set(node.region, entry);
    }
    if (node.status === "online") entry.online += 1;
    else entry.offline += 1;
    entry.activeTasks += node.activeTasks ?? 0;
  }
  return [...byRegion.values()];
}

/** A toggle adds the region at the end, so the list keeps the order of the clicks. */
export const toggleRegion = (chosen: readonly string[], code: string): string[] =>
  chosen.includes(code) ? chosen.filter((c) => c !== code) : [...chosen, code];

export const sameRegions = (a: readonly string[], b: readonly string[]): boolean =>
  a.length === b.length && a.every((code, i) => code === b[i]);

export interface MarketRoute {
  market: string;
  /** The marketplace site the market's primary region serves. */
  site?: string;
  primary: string;
  fallback?: string;
}

export const MARKET_ROUTES: readonly MarketRoute[] = [
  { market: "JP", site: "amazon.co.jp", primary: "ap-northeast-1", fallback: "ap-southeast-1" },
  { market: "US", site: "amazon.com", primary: "us-east-1", fallback: "us-west-2" },
  { market: "EU", site: "amazon.de / .co.uk / .fr", primary: "eu-west-1", fallback: "us-east-1" },
  { market: "CN", primary: "cn-north-1" },
];
