import { Tooltip } from "@heroui/react";
import { Monitor, Moon, Sun, type LucideIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useTheme } from "../theme/ThemeProvider";
import type { ThemePreference } from "../theme/themePreference";

const OPTIONS: Array<{ value: ThemePreference; key: string; label: string; Icon: LucideIcon }> = [
  { value: "light", key: "theme.light", label: "浅色", Icon: Sun },
  { value: "dark", key: "theme.dark", label: "深色", Icon: Moon },
  { value: "auto", key: "theme.auto", label: "跟随系统", Icon: Monitor },
];

export function ThemeSwitch() {
  const { t } = useTranslation("common");
  const { theme, resolved, setTheme } = useTheme();
  return (
    <div role="group" aria-label={t("theme.group", { defaultValue: "主题" })} className="flex items-center gap-0.5 rounded-md border border-divider p-0.5">
      {OPTIONS.map(({ value, key, label, Icon }) => {
        const selected = theme === value;
        const text = t(key, { defaultValue: label });
        const selectedLook =
          resolved === "dark"
            ? "bg-[color-mix(in_srgb,var(--product-action)_20%,transparent)] text-white"
            : "bg-[color-mix(in_srgb,var(--product-action)_12%,transparent)] text-[var(--product-action)]";
        return (
          <Tooltip key={value} content={text} placement="bottom" delay={300}>
            <button
              type="button"
              aria-label={text}
              aria-pressed={selected}
              onClick={() => setTheme(value)}
              className={`flex h-[22px] w-6 items-center justify-center rounded ${selected ? selectedLook : "text-default-500 hover:bg-default-100"}`}
            >
              <Icon className="h-3.5 w-3.5" />
            </button>
          </Tooltip>
        );
      })}
    </div>
  );
}
