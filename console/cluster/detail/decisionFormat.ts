import type { Tone } from "../../frame/ui";
import type { ScoringWeights } from "../api/types";

export function pickReasonTone(reason: string): Tone {
  if (reason === "affinity") return "secondary";
  if (reason === "top-score") return "success";
  if (reason.startsWith("rejected:")) return "danger";
  return "default";
}

/** "+0.15" for an affinity bonus, "-" when there is none. */
export function affinityText(affinity: number | undefined): string {
  return affinity ? `+${affinity.toFixed(2)}` : "-";
}

export function weightsText(w: ScoringWeights): string {
  return `load ${w.load} · succ ${w.success} · lat ${w.latency} · risk ${w.risk} · affinity_bonus ${w.affinity_bonus}`;
}
