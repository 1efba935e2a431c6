import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { readItem, writeItem } from "../auth/storage";
import {
  nextThemePreference,
  parseThemePreference,
  resolveTheme,
  THEME_PREF_KEY,
  type ResolvedTheme,
  type ThemePreference,
} from "./themePreference";

export interface ThemeContextValue {
  theme: ThemePreference;
  resolved: ResolvedTheme;
  setTheme(theme: ThemePreference): void;
  cycleTheme(): void;
}

const ThemeContext = createContext<ThemeContextValue | null>(null);
const DARK_QUERY = "(prefers-color-scheme: dark)";

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setThemeState] = useState<ThemePreference>(() => parseThemePreference(readItem("local", THEME_PREF_KEY)));
  const [systemDark, setSystemDark] = useState(systemPrefersDark);
  const resolved = resolveTheme(theme, systemDark);

  useEffect(() => {
    const root = document.documentElement;
    root.classList.remove(resolved === "dark" ? "light" : "dark");
    root.classList.add(resolved);
    root.style.colorScheme = resolved;
  }, [resolved]);

  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const media = window.matchMedia(DARK_QUERY);
    const onChange = () => setSystemDark(media.matches);
    media.addEventListener("change", onChange);
    return () => media.removeEventListener("change", onChange);
  }, []);

  useEffect(() => {
    // Another window chose a theme (or cleared storage): follow it.
    const onStorage = (event: StorageEvent) => {
      if (event.key === THEME_PREF_KEY || event.key === null) setThemeState(parseThemePreference(readItem("local", THEME_PREF_KEY)));
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);

  const setTheme = useCallback((next: ThemePreference) => {
    setThemeState(next);
    writeItem("local", THEME_PREF_KEY, next);
  }, []);
  const cycleTheme = useCallback(() => setTheme(nextThemePreference(theme)), [setTheme, theme]);

  const value = useMemo(() => ({ theme, resolved, setTheme, cycleTheme }), [theme, resolved, setTheme, cycleTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error("useTheme() must be called inside <ThemeProvider>");
  return value;
}
