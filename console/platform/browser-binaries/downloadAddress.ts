// Download addresses: what the form accepts, and how a shown address becomes one to open.

/** True for an absolute http or https address with a host. */
export function isWebAddress(text: string): boolean {
  try {
    const url = new URL(text.trim());
    return (url.protocol === "http:" || url.protocol === "https:") && url.hostname !== "";
  } catch {
    return false;
  }
}

const HOST_FIRST = /^[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+(\/|$)/;

/**
 * The address to open for a manifest's download address: http(s) as it is, "//host…" and
 * "host.name/…" as https; undefined for anything else.
 */
export function openableAddress(raw: string): string | undefined {
  const text = raw.trim();
  if (/^https?:\/\//i.test(text)) return text;
  if (text.startsWith("//")) return `https:${text}`;
  if (HOST_FIRST.test(text)) return `https://${text}`;
  return undefined;
}
