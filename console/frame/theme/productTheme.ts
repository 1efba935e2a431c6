import { hexToHslTriple, mixHex } from "./colorMath";

// The product family's palette and the style element that gives this console its colours,
// written both as plain custom properties and under the UI toolkit's own variable prefix.

export interface ProductPalette {
  name: string;
  identity: string;
  action: string;
  bright: string;
  tint: string;
}

export const productPalettes: Record<string, ProductPalette> = {
  "buyer-cluster": { name: "Cluster", identity: "#8C607F", action: "#79536F", bright: "#D5AAC8", tint: "#F4EDF2" },
};

type Mode = "light" | "dark";

const DARK_CANVAS = "#14181D";
const WHITE = "#FFFFFF";
const SHADE_NAMES = [50, 100, 200, 300, 400, 500, 600, 700, 800, 900];
// Light shade 600 is the text colour of the toolkit's tinted chips: a touch darker than the
// colour itself so that it reads at 4.5:1 on the colour's own 20 % tint; 700 and 800 follow.
const SHADE_RATIOS: Record<Mode, number[]> = {
  light: [0.94, 0.87, 0.73, 0.55, 0.29, 0.12, 0.12, 0.24, 0.34, 0.45],
  dark: [0.9, 0.82, 0.68, 0.49, 0.25, 0, 0.12, 0.28, 0.45, 0.64],
};

const BASE: Record<Mode, Record<string, string>> = {
  light: {
    background: "#F3F4F5",
    foreground: "#242C35",
    content1: "#FFFFFF",
    content2: "#F8F9FA",
    content3: "#ECEFF1",
    content4: "#DBE0E4",
    divider: "#DBE0E4",
  },
  dark: {
    background: "#14181D",
    foreground: "#E7EBEF",
    content1: "#1C2127",
    content2: "#222930",
    content3: "#2C343D",
    content4: "#3A4550",
    divider: "#3A4550",
  },
};

const SEMANTIC: Record<Mode, Record<string, string>> = {
  light: { secondary: "#536C85", success: "#287353", warning: "#895E19", danger: "#B13E46" },
  dark: { secondary: "#B5C4D5", success: "#89C9AE", warning: "#E0BD78", danger: "#F0A5A5" },
};

// Grey 400 is the console's secondary text (hints, ids, timestamps), so it keeps 4.5:1 on every
// surface it sits on: cards, the canvas and the hover fill.
const NEUTRAL: Record<Mode, string[]> = {
  light: ["#F8F9FA", "#EEF1F3", "#DDE3E8", "#BAC5CE", "#636F7A", "#5E6C79", "#44515E", "#303C47", "#242C35", "#14181D"],
  dark: ["#1C2127", "#252D35", "#35404A", "#465461", "#8996A2", "#A3AFBA", "#CAD2DA", "#E7EBEF", "#F0F3F5", "#FFFFFF"],
};

/** The ten shades of a semantic colour, 50 … 900. */
export function shadesOf(color: string, mode: Mode): string[] {
  return SHADE_RATIOS[mode].map((ratio, i) => {
    const target = mode === "light" ? (i < 6 ? WHITE : DARK_CANVAS) : i < 6 ? DARK_CANVAS : WHITE;
    return mixHex(color, target, ratio);
  });
}

/** Every named colour of one mode. */
export function themeColors(palette: ProductPalette, mode: Mode): Record<string, string> {
  const primary = mode === "light" ? palette.action : palette.bright;
  const foregroundOnColour = mode === "light" ? WHITE : DARK_CANVAS;
  const colors: Record<string, string> = { ...BASE[mode], focus: primary };
  const semantic: Record<string, string> = { primary, ...SEMANTIC[mode] };
  for (const [name, value] of Object.entries(semantic)) {
    colors[name] = value;
    colors[`${name}-foreground`] = foregroundOnColour;
    shadesOf(value, mode).forEach((shade, i) => (colors[`${name}-${SHADE_NAMES[i]}`] = shade));
  }
  NEUTRAL[mode].forEach((shade, i) => (colors[`default-${SHADE_NAMES[i]}`] = shade));
  // The toolkit draws its own secondary texts (field labels, placeholders, descriptions) in a
  // foreground scale; it takes the same greys, else they come out in the toolkit's paler ones.
  NEUTRAL[mode].forEach((shade, i) => (colors[`foreground-${SHADE_NAMES[i]}`] = shade));
  colors["default"] = colors["default-100"]!;
  colors["default-foreground"] = colors["foreground"]!;
  return colors;
}

function modeBlock(palette: ProductPalette, mode: Mode): string {
  const colors = themeColors(palette, mode);
  const lines = [`color-scheme: ${mode};`];
  for (const [name, hex] of Object.entries(colors)) {
    lines.push(`--color-${name}: ${hex};`, `--heroui-${name}: ${hexToHslTriple(hex)};`);
  }
  const identity = mode === "light" ? palette.identity : mixHex(palette.identity, WHITE, 0.48);
  const tint = mode === "light" ? palette.tint : mixHex(palette.identity, DARK_CANVAS, 0.8);
  lines.push(
    `--product-identity: ${identity};`,
    `--product-tint: ${tint};`,
    `--product-action: ${colors["primary"]};`,
    `--product-ink: ${colors["foreground"]};`,
    `--product-canvas: ${colors["background"]};`,
    `--product-surface: ${colors["content1"]};`,
    `--product-border: ${colors["divider"]};`,
  );
  return lines.map((line) => `  ${line}`).join("\n");
}

// The system UI faces, as the style sheet's one text stack defines them (global.css).
const SYSTEM_FONTS = "var(--font-sans)";

export function productThemeCss(productId: string, palette: ProductPalette): string {
  const scope = `:root[data-tarvel-theme="${productId}"]`;
  return `${scope}:not(.dark) {
${modeBlock(palette, "light")}
}
${scope}.dark {
${modeBlock(palette, "dark")}
}
${scope} body { background: var(--product-canvas); color: var(--product-ink); font-family: ${SYSTEM_FONTS}; }
${scope} :focus-visible { outline: 2px solid var(--product-action); outline-offset: 3px; }
${scope} .tarvel-login-page { background: #14181D; }
${scope} .tarvel-login-page .tarvel-login-glow-a { background: radial-gradient(circle, rgb(from ${palette.identity} r g b / 0.14), transparent 70%); animation: none; }
${scope} .tarvel-login-page .tarvel-login-glow-b { background: radial-gradient(circle, rgb(from ${palette.action} r g b / 0.14), transparent 70%); animation: none; }
${scope} .tarvel-login-page .tarvel-login-submit { background: var(--product-action); color: #FFFFFF; }
${scope} td { font-variant-numeric: tabular-nums; }
${scope} .tarvel-card { border: 1px solid var(--product-border); }
@media (prefers-reduced-motion: reduce) {
  ${scope} *, ${scope} *::before, ${scope} *::after { animation-duration: 0.01ms !important; transition-duration: 0.01ms !important; }
}
`;
}

export const PRODUCT_THEME_STYLE_ID = "tarvel-product-theme";

/** Marks the document with the product and puts (or replaces) its theme style element. */
export function applyProductTheme(productId: string, doc: Document = document): void {
  const palette = productPalettes[productId];
  if (!palette) return;
  doc.documentElement.setAttribute("data-tarvel-theme", productId);
  let style = doc.getElementById(PRODUCT_THEME_STYLE_ID);
  if (!style) {
    style = doc.createElement("style");
    style.id = PRODUCT_THEME_STYLE_ID;
    doc.head.appendChild(style);
  }
  style.textContent = productThemeCss(productId, palette);
}
