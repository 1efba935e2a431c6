export type ThemePreference = "light" | "dark" | "auto";
export type ResolvedTheme = "light" | "dark";

export const THEME_PREF_KEY = "tarvel_theme_pref";

export function parseThemePreference(value: string | null | undefined): ThemePreference {
  return value === "light" || value === "dark" || value === "auto" ? value : "auto";
}

export function resolveTheme(preference: ThemePreference, systemPrefersDark: boolean): ResolvedTheme {
  if (preference === "auto") return systemPrefersDark ? "dark" : "light";
  return preference;
}

const CYCLE: Record<ThemePreference, ThemePreference> = { light: "dark", dark: "auto", auto: "light" };

export function nextThemePreference(preference: ThemePreference): ThemePreference {
  return CYCLE[preference];
}
