const UNITS = ["B", "KB", "MB", "GB"];

/** Sizes as the manifest shows them: 1023 B, 1.50 KB, 1.00 GB; "-" for none, zero or less. */
export function formatBinarySize(bytes: number | null | undefined): string {
  if (bytes == null || !Number.isFinite(bytes) || bytes <= 0) return "-";
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${unit === 0 ? value.toFixed(0) : value.toFixed(2)} ${UNITS[unit]}`;
}

/** A digest by its first 8 and last 4 characters. */
export function shortDigest(digest: string | null | undefined): string {
  return digest ? `${digest.slice(0, 8)}…${digest.slice(-4)}` : "-";
}

/** Size fields take digits only. */
export function digitsOnly(text: string): string {
  return text.replace(/\D/g, "");
}

/** The size display of what a size field holds, or undefined when it is empty. */
export function sizeHint(digits: string): string | undefined {
  return digits ? formatBinarySize(Number(digits)) : undefined;
}
