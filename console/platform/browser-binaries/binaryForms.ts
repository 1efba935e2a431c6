import { isWebAddress } from "./downloadAddress";
import type { BinaryEntry, EditForm, PublishForm } from "./types";

export const emptyPublishForm: PublishForm = {
  kind: "tarvel_browser",
  platform: "mac_arm",
  version: "",
  downloadUrl: "",
  sha256: "",
  sizeBytes: "",
  archiveType: "zip",
  notes: "",
};

export function editFormOf(entry: BinaryEntry): EditForm {
  return {
    downloadUrl: entry.downloadUrl,
    sha256: entry.sha256 ?? "",
    sizeBytes: entry.sizeBytes == null ? "" : String(entry.sizeBytes),
    notes: "",
  };
}

/** The digest and the optional fields, trimmed, the latter only when filled; the size as a number. */
function detailFields(form: EditForm): Record<string, string | number> {
  const out: Record<string, string | number> = {};
  const sha256 = form.sha256.trim();
  const size = form.sizeBytes.trim();
  const notes = form.notes.trim();
  if (sha256) out["sha256"] = sha256;
  if (size) out["sizeBytes"] = Number(size);
  if (notes) out["notes"] = notes;
  return out;
}

export function editBody(form: EditForm): Record<string, string | number> {
  return { downloadUrl: form.downloadUrl.trim(), ...detailFields(form) };
}

export function publishBody(form: PublishForm): Record<string, string | number> {
  return {
    kind: form.kind.trim(),
    platform: form.platform.trim(),
    version: form.version.trim(),
    downloadUrl: form.downloadUrl.trim(),
    archiveType: form.archiveType.trim() || "zip",
    ...detailFields(form),
  };
}

const ADDRESS_REFUSED = "downloadUrl 须为 http:// 或 https:// 开头的完整地址";
export const DIGEST_REQUIRED = "SHA-256 必填:64 位十六进制,节点下载后据此校验";
export const DIGEST_MALFORMED = "SHA-256 须为 64 位十六进制";

/**
 * Why a typed digest is not acceptable, or undefined when it is. Nodes check every download
 * against it, so no release goes without one.
 */
export function digestProblem(sha256: string): string | undefined {
  const digest = sha256.trim();
  if (!digest) return DIGEST_REQUIRED;
  return /^[0-9a-f]{64}$/i.test(digest) ? undefined : DIGEST_MALFORMED;
}

/** Why the publish form cannot be sent, or undefined when it can. */
export function publishProblem(form: PublishForm): string | undefined {
  if (!form.version.trim() || !form.downloadUrl.trim()) return "version 和 downloadUrl 必填";
  if (!isWebAddress(form.downloadUrl)) return ADDRESS_REFUSED;
  return digestProblem(form.sha256);
}

/**
 * Why the correction cannot be sent. An empty address still goes to the server, which
 * refuses it with its own reason; anything else must be a web address.
 */
export function editProblem(form: EditForm): string | undefined {
  const address = form.downloadUrl.trim();
  return address && !isWebAddress(address) ? ADDRESS_REFUSED : digestProblem(form.sha256);
}
