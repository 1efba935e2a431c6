import { useCallback, useEffect, useRef, useState } from "react";

export const MENU_OPEN_DELAY_MS = 60;
export const MENU_CLOSE_DELAY_MS = 220;

export interface FloatingMenuState {
  groupId: string;
  anchor: { top: number; bottom: number };
  /** Opened from the keyboard: the menu takes the focus, and gives it back to its button. */
  byKeyboard?: boolean;
}

/** Hover-intent timing of the rail's group menus. */
export function useFloatingMenu() {
  const [open, setOpen] = useState<FloatingMenuState | null>(null);
  const openTimer = useRef<number | undefined>(undefined);
  const closeTimer = useRef<number | undefined>(undefined);

  const clearTimers = useCallback(() => {
    window.clearTimeout(openTimer.current);
    window.clearTimeout(closeTimer.current);
  }, []);

  const openNow = useCallback(
    (state: FloatingMenuState) => {
      clearTimers();
      setOpen(state);
    },
    [clearTimers],
  );

  const openSoon = useCallback(
    (state: FloatingMenuState) => {
      clearTimers();
      openTimer.current = window.setTimeout(() => setOpen(state), MENU_OPEN_DELAY_MS);
    },
    [clearTimers],
  );

  const closeSoon = useCallback(() => {
    window.clearTimeout(openTimer.current);
    window.clearTimeout(closeTimer.current);
    closeTimer.current = window.setTimeout(() => setOpen(null), MENU_CLOSE_DELAY_MS);
  }, []);

  const keepOpen = useCallback(() => window.clearTimeout(closeTimer.current), []);

  const closeNow = useCallback(() => {
    clearTimers();
    setOpen(null);
  }, [clearTimers]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") closeNow();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("resize", closeNow);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("resize", closeNow);
      clearTimers();
    };
  }, [closeNow, clearTimers]);

  return { open, openNow, openSoon, closeSoon, keepOpen, closeNow };
}
