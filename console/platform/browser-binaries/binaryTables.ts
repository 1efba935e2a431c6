export interface BinaryKind {
  key: string;
  label: string;
  tone: "primary" | "default" | "warning";
}

export const binaryKinds: BinaryKind[] = [
  { key: "tarvel_browser", label: "Tarvel Browser", tone: "primary" },
  { key: "kvbrowser", label: "Tarvel Slate", tone: "default" },
  { key: "lightpanda", label: "Lightpanda", tone: "warning" },
];

export const binaryPlatforms = [
  { key: "mac_arm", label: "macOS (Apple Silicon)" },
  { key: "mac_intel", label: "macOS (Intel)" },
  { key: "win", label: "Windows" },
  { key: "ubuntu", label: "Linux" },
] as const;

export const archiveTypes = ["zip", "tar.gz", "dmg"] as const;

export const kindLabel = (key: string) => binaryKinds.find((k) => k.key === key)?.label ?? key;
export const platformLabel = (key: string) => binaryPlatforms.find((p) => p.key === key)?.label ?? key;
