// Status words and colours of cluster nodes, shared by the nodes, browser-pool, fleet and logs views.
import type { Tone } from "../../frame/ui";

export interface NodeStatusStyle {
  label: string;
  tone: Tone;
}

const NODE_STATUS_STYLES = new Map<string, NodeStatusStyle>(Object.entries({
  provisioning: { label: "准入中", tone: "secondary" },
  online: { label: "在线", tone: "success" },
  offline: { label: "离线", tone: "default" },
  draining: { label: "排空中", tone: "warning" },
  error: { label: "异常", tone: "danger" },
} satisfies Record<string, NodeStatusStyle>));

/** A status the console does not know is shown as its key, uncoloured. */
export function nodeStatusStyle(status: string): NodeStatusStyle {
  return NODE_STATUS_STYLES.get(status) ?? { label: status, tone: "default" };
}
