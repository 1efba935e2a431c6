import type { VmRecord } from "../api/types";

/**
 * The fleet list as the cache holds it. The fleet view and the add-node dialog fill the same
 * cache entry through different clients; both pass their answer through here so that the
 * entry always holds a list, whichever of them wrote it last.
 */
export const asVmList = (answer: unknown): VmRecord[] => (Array.isArray(answer) ? (answer as VmRecord[]) : []);
