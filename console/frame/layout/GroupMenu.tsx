import { useEffect, useRef, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate } from "react-router";
import { entryMatches } from "./navigationRules";
import type { NavGroup } from "./navigationTable";
import type { FloatingMenuState } from "./useFloatingMenu";

const RAIL_WIDTH = 72;
const GAP = 6;
const EDGE = 8;

interface GroupMenuProps {
  group: NavGroup;
  state: FloatingMenuState;
  onPointerEnter(): void;
  onPointerLeave(): void;
  onNavigate(): void;
}

export function GroupMenu({ group, state, onPointerEnter, onPointerLeave, onNavigate }: GroupMenuProps) {
  const { t } = useTranslation("nav");
  const location = useLocation();
  const navigate = useNavigate();
  const menuRef = useRef<HTMLDivElement>(null);
  const items = () => [...(menuRef.current?.querySelectorAll<HTMLElement>("[role='menuitem']") ?? [])];
  const groupButton = () => document.querySelector<HTMLElement>(`[data-nav-group="${group.id}"]`);

  useEffect(() => {
    if (!state.byKeyboard) return;
    const all = items();
    (all.find((item) => item.getAttribute("aria-current") === "page") ?? all[0])?.focus();
  }, [state.byKeyboard]);

  // Arrows, Home and End move between the items; Escape and Tab leave the menu, Escape back to
  // the group's button.
  const onKeyDown = (event: KeyboardEvent) => {
    const all = items();
    const index = all.indexOf(document.activeElement as HTMLElement);
    const moves: Record<string, number> = {
      ArrowDown: (index + 1) % all.length,
      ArrowUp: (index - 1 + all.length) % all.length,
      Home: 0,
      End: all.length - 1,
    };
    if (event.key in moves) {
      event.preventDefault();
      all[moves[event.key]!]?.focus();
    } else if (event.key === "Escape") {
      groupButton()?.focus();
    } else if (event.key === "Tab") {
      onNavigate();
    }
  };

  const lowerHalf = (state.anchor.top + state.anchor.bottom) / 2 > window.innerHeight / 2;
  const placement = lowerHalf
    ? { bottom: Math.max(EDGE, window.innerHeight - state.anchor.bottom) }
    : { top: Math.max(EDGE, state.anchor.top) };

  return (
    <div
      ref={menuRef}
      role="menu"
      onKeyDown={onKeyDown}
      aria-label={t(group.labelKey, { defaultValue: group.labelKey })}
      onPointerEnter={onPointerEnter}
      onPointerLeave={onPointerLeave}
      style={{ position: "fixed", left: RAIL_WIDTH + GAP, width: 208, maxHeight: "70vh", ...placement }}
      className="z-50 overflow-y-auto rounded-lg border border-divider bg-content1 p-1 shadow-lg"
    >
      <div className="px-2 pb-1 pt-1.5 text-[11px] font-medium text-default-500">{t(group.labelKey, { defaultValue: group.labelKey })}</div>
      {group.children.map((entry) => {
        const current = entryMatches(entry, location);
        const Icon = entry.icon;
        return (
          <button
            key={entry.path}
            type="button"
            role="menuitem"
            aria-current={current ? "page" : undefined}
            tabIndex={-1}
            onClick={(event) => {
              navigate(entry.path);
              onNavigate();
              if (event.detail === 0) groupButton()?.focus();
            }}
            className={`flex h-7 w-full items-center gap-2 rounded-md px-2 text-left text-[13px] ${
              current ? "bg-default-100 text-[var(--product-ink)] font-medium" : "text-default-600 hover:bg-default-100"
            }`}
          >
            <Icon className="h-3.5 w-3.5 shrink-0 text-default-500" />
            <span className="truncate">{t(entry.labelKey, { defaultValue: entry.labelKey })}</span>
          </button>
        );
      })}
    </div>
  );
}
