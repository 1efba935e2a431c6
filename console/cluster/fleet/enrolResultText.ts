import type { BulkEnrolResult } from "../api/types";

// The words of a bulk enrolment's outcome, in the fleet view's toast and the add-node dialog.

const failures = (result: BulkEnrolResult) => result.failed ?? [];
const distinctErrors = (result: BulkEnrolResult) => [...new Set(failures(result).map((f) => f.error))].join(";");

/** The fleet toolbar's toast: an error toast when anything failed. */
export function fleetEnrolToast(result: BulkEnrolResult): { failed: boolean; text: string } {
  if (failures(result).length > 0) {
    return { failed: true, text: `下发 ${result.enrolled} 台,失败 ${failures(result).length}:${distinctErrors(result)}` };
  }
  return { failed: false, text: `已下发部署 ${result.enrolled} 台` };
}

/** The line the add-node dialog writes under its VM table. */
export function addNodeEnrolLine(result: BulkEnrolResult): { failed: boolean; text: string } {
  if (failures(result).length > 0) {
    return { failed: true, text: `已下发 ${result.enrolled} 台,失败 ${failures(result).length} —— ${distinctErrors(result)}` };
  }
  return { failed: false, text: `已下发部署 ${result.enrolled} 台 —— 部署完成后自动出现在节点列表` };
}
