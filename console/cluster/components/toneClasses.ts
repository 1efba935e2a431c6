import type { Tone } from "../../frame/ui";

// Solid fills for small status dots; class names written out so the style scanner keeps them.
const DOT: Record<Tone, string> = {
  default: "bg-default-400",
  primary: "bg-primary",
  secondary: "bg-secondary",
  success: "bg-success",
  warning: "bg-warning",
  danger: "bg-danger",
};

export const toneDot = (tone: Tone) => DOT[tone];
