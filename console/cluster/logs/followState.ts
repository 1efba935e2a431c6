// Follow mode of the log output: while following, the view stays on the newest line; once the
// operator scrolls up or pauses, new lines only add to the "n 条新日志" count.
import type { KeptLine } from "./logRules";

export interface FollowState {
  following: boolean;
  /** The newest line the operator has had on screen (its arrival number); -1 before any. */
  seenThrough: number;
}

export type FollowAction =
  /** New lines were kept; `newestSeq` is the arrival number of the newest. */
  | { type: "linesArrived"; newestSeq: number }
  /** The operator scrolled away from the newest line. */
  | { type: "leftBottom" }
  /** The operator scrolled back down to the newest line. */
  | { type: "reachedBottom"; newestSeq: number }
  | { type: "pause" }
  /** The resume control, the new-lines button or the End key. */
  | { type: "resume"; newestSeq: number }
  /** Another node was chosen: its lines start afresh. */
  | { type: "reset" };

export const INITIAL_FOLLOW: FollowState = { following: true, seenThrough: -1 };

export function followReducer(state: FollowState, action: FollowAction): FollowState {
  switch (action.type) {
    case "reset":
      return INITIAL_FOLLOW;
    case "linesArrived":
      return state.following && action.newestSeq !== state.seenThrough
        ? { ...state, seenThrough: action.newestSeq }
        : state;
    case "leftBottom":
    case "pause":
      return state.following ? { ...state, following: false } : state;
    case "reachedBottom":
    case "resume": {
      const seenThrough = Math.max(state.seenThrough, action.newestSeq);
      return state.following && seenThrough === state.seenThrough ? state : { following: true, seenThrough };
    }
  }
}

/** How many of the shown lines arrived after the newest one the operator has seen. */
export function unseenCount(shown: readonly KeptLine[], seenThrough: number): number {
  // Lines are in arrival order, so the unseen ones are a tail found by bisection.
  let lo = 0;
  let hi = shown.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (shown[mid]!.seq > seenThrough) hi = mid;
    else lo = mid + 1;
  }
  return shown.length - lo;
}
