/**
 * Engine findings accepted on purpose, each with the reason. An entry silences one rule on the
 * elements whose selector or markup contains `match`. Keep this list short and every reason
 * concrete.
 */
export interface AccessibilityException {
  rule: string;
  match: string;
  reason: string;
}

export const accessibilityExceptions: AccessibilityException[] = [
  {
    rule: "color-contrast",
    match: "留空用 CLUSTER_NODE_INSTANCE_SPEC",
    reason:
      "The hint of the VM creation dialog's instance-type field, which stays disabled until a cloud account is chosen; " +
      "the toolkit fades a disabled field with its hint, and text of an inactive control is outside the contrast requirement. " +
      "Once an account is chosen the hint has full contrast.",
  },
];
