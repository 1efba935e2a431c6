import { describe, expect, test } from "vitest";
import { hexToHslTriple, mixHex } from "./colorMath";
import { applyProductTheme, productPalettes, shadesOf, themeColors } from "./productTheme";

describe("colour mixing", () => {
  test.each([
    ["#000000", "#FFFFFF", 0.5, "#808080"], // 127.5 rounds up
    ["#79536F", "#FFFFFF", 0, "#79536F"],
    ["#79536F", "#14181D", 1, "#14181D"],
    ["#8C607F", "#FFFFFF", 0.48, "#C3ACBC"], // 195.2, 172.32, 188.44
    ["#8C607F", "#14181D", 0.8, "#2C2631"],
  ])("%s towards %s by %s is %s", (a, b, r, expected) => {
    expect(mixHex(a, b, r)).toBe(expected);
  });

  test("light shades mix towards white, then towards the dark canvas from 600 on", () => {
    const shades = shadesOf("#79536F", "light");
    expect(shades).toHaveLength(10);
    expect(shades[0]).toBe(mixHex("#79536F", "#FFFFFF", 0.94));
    expect(shades[5]).toBe(mixHex("#79536F", "#FFFFFF", 0.12));
    expect(shades[6]).toBe(mixHex("#79536F", "#14181D", 0.12));
    expect(shades[9]).toBe(mixHex("#79536F", "#14181D", 0.45));
  });

  test("dark shades mix towards the dark canvas, then towards white; 500 is the colour", () => {
    const shades = shadesOf("#D5AAC8", "dark");
    expect(shades[0]).toBe(mixHex("#D5AAC8", "#14181D", 0.9));
    expect(shades[5]).toBe("#D5AAC8");
    expect(shades[9]).toBe(mixHex("#D5AAC8", "#FFFFFF", 0.64));
  });
});

test.each([
  ["#FFFFFF", "0.00 0.00% 100.00%"],
  ["#FF0000", "0.00 100.00% 50.00%"],
  ["#14181D", "213.33 18.37% 9.61%"],
  ["#79536F", "315.79 18.63% 40.00%"],
])("%s as an HSL triple is %s", (hex, triple) => {
  expect(hexToHslTriple(hex)).toBe(triple);
});

test("the product theme writes each colour as hex and as toolkit HSL, once per document", () => {
  applyProductTheme("buyer-cluster");
  applyProductTheme("buyer-cluster");
  const styles = document.querySelectorAll("#tarvel-product-theme");
  expect(styles).toHaveLength(1);
  const css = styles[0]!.textContent ?? "";
  expect(document.documentElement.getAttribute("data-tarvel-theme")).toBe("buyer-cluster");
  expect(css).toContain("--color-primary: #79536F;");
  expect(css).toContain(`--heroui-primary: ${hexToHslTriple("#79536F")};`);
  expect(css).toContain("--color-primary: #D5AAC8;");
  expect(css).toContain("--product-identity: #C3ACBC;");
  const light = themeColors(productPalettes["buyer-cluster"]!, "light");
  expect(light["default"]).toBe("#EEF1F3");
  expect(light["focus"]).toBe("#79536F");
  expect(light["danger-foreground"]).toBe("#FFFFFF");
});

/** WCAG contrast ratio of two opaque colours. */
function contrast(a: string, b: string): number {
  const luminance = (hex: string) => {
    const [r, g, b] = [1, 3, 5].map((i) => {
      const c = parseInt(hex.slice(i, i + 2), 16) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    }) as [number, number, number];
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (high + 0.05) / (low + 0.05);
}

describe("text tones keep 4.5:1 on the surfaces they are drawn on", () => {
  const palette = productPalettes["buyer-cluster"]!;
  const surfaces = ["content1", "content2", "background", "default-100"];
  test.each(["light", "dark"] as const)("%s: the muted greys and the toolkit's own secondary texts", (mode) => {
    const colors = themeColors(palette, mode);
    for (const text of ["default-400", "default-500", "foreground-400", "foreground-500"]) {
      for (const surface of surfaces) {
        expect(contrast(colors[text]!, colors[surface]!), `${text} on ${surface}`).toBeGreaterThanOrEqual(4.5);
      }
    }
  });

  // The toolkit's tinted ("flat") chips: the text shade it takes in each mode, on a 20 % tint of
  // the colour over the surface the chip sits on.
  test.each([
    ["light", "primary", "primary-600"],
    ["light", "secondary", "secondary-600"],
    ["light", "success", "success-700"],
    ["light", "warning", "warning-700"],
    ["light", "danger", "danger-600"],
    ["dark", "primary", "primary-600"],
    ["dark", "secondary", "secondary-600"],
    ["dark", "success", "success"],
    ["dark", "warning", "warning"],
    ["dark", "danger", "danger-500"],
  ] as const)("%s: %s chip text on its own 20 %% tint", (mode, name, text) => {
    const colors = themeColors(palette, mode);
    for (const surface of ["content1", "content2"]) {
      const tint = mixHex(colors[name]!, colors[surface]!, 0.8);
      expect(contrast(colors[text]!, tint), `${text} on ${surface}`).toBeGreaterThanOrEqual(4.5);
    }
  });
});
