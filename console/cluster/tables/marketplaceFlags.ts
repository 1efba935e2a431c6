const KNOWN_MARKETPLACES = new Set([
  "US", "JP", "UK", "DE", "FR", "IT", "ES", "CA", "MX", "AU", "IN", "AE", "SG", "BR", "CN",
]);

// Regional indicator symbols spell a flag; the United Kingdom's ISO code is GB.
function regionalIndicators(iso: string): string {
  return [...iso].map((c) => String.fromCodePoint(0x1f1e6 + c.charCodeAt(0) - 65)).join("");
}

/** Flag emoji of a marketplace code; "🏷" for codes outside the known set, "" for none. */
export function marketplaceFlag(code: string | undefined | null): string {
  if (!code) return "";
  const upper = code.toUpperCase();
  if (!KNOWN_MARKETPLACES.has(upper)) return "🏷";
  return regionalIndicators(upper === "UK" ? "GB" : upper);
}
