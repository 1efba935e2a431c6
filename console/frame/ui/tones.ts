// Colour tones of the page building blocks. Class names are written out in full so that the
// style sheet generator finds them.

export type Tone = "default" | "primary" | "secondary" | "success" | "warning" | "danger";

export const toneIconBox: Record<Tone, string> = {
  default: "bg-default-100 text-default-500",
  primary: "bg-primary/10 text-primary",
  secondary: "bg-secondary/10 text-secondary",
  success: "bg-success/10 text-success",
  warning: "bg-warning/10 text-warning",
  danger: "bg-danger/10 text-danger",
};

export const toneValueText: Record<Tone, string> = {
  default: "text-foreground",
  primary: "text-primary",
  secondary: "text-secondary",
  success: "text-success",
  warning: "text-warning",
  danger: "text-danger",
};
