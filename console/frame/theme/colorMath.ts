// Colour arithmetic of the product theme: hex mixing and HSL triples.

function channels(hex: string): [number, number, number] {
  const value = hex.replace("#", "");
  return [0, 2, 4].map((i) => parseInt(value.slice(i, i + 2), 16)) as [number, number, number];
}

const toHex = (n: number) => n.toString(16).padStart(2, "0").toUpperCase();

/** Per channel a × (1 − r) + b × r, rounded to the nearest integer. */
export function mixHex(a: string, b: string, ratio: number): string {
  const ca = channels(a);
  const cb = channels(b);
  return `#${ca.map((value, i) => toHex(Math.round(value * (1 - ratio) + cb[i]! * ratio))).join("")}`;
}

const fixed2 = (n: number) => (Math.round(n * 100) / 100).toFixed(2);

/** "H S% L%" with two decimals each, the form the UI toolkit's variables take. */
export function hexToHslTriple(hex: string): string {
  const [r, g, b] = channels(hex).map((c) => c / 255) as [number, number, number];
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const lightness = (max + min) / 2;
  const delta = max - min;
  let hue = 0;
  let saturation = 0;
  if (delta !== 0) {
    saturation = delta / (1 - Math.abs(2 * lightness - 1));
    if (max === r) hue = ((g - b) / delta) % 6;
    else if (max === g) hue = (b - r) / delta + 2;
    else hue = (r - g) / delta + 4;
    hue *= 60;
    if (hue < 0) hue += 360;
  }
  return `${fixed2(hue)} ${fixed2(saturation * 100)}% ${fixed2(lightness * 100)}%`;
}
