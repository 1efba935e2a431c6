import { Search } from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from "react";
import { isMacKeyboard, opensPalette } from "./paletteShortcut";

const loadPalette = () => import("./CommandPalette");
const CommandPalette = lazy(loadPalette);

const shortcutHint = isMacKeyboard(typeof navigator === "undefined" ? "" : navigator.platform) ? "⌘K" : "Ctrl K";

/** The top bar's search hint and the keyboard shortcut; the palette itself loads on first use. */
export function PaletteLauncher() {
  const [open, setOpen] = useState(false);
  const returnFocus = useRef<HTMLElement | null>(null);

  const show = useCallback(() => {
    returnFocus.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    setOpen(true);
  }, []);
  const close = useCallback(() => {
    setOpen(false);
    // Back where the operator was, unless that element has left the page meanwhile.
    const target = returnFocus.current;
    requestAnimationFrame(() => {
      if (target?.isConnected) target.focus();
    });
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // Another dialog (a drawer, a confirmation) keeps the focus inside itself: leave it be.
      if (open || document.querySelector("[aria-modal='true']") || !opensPalette(event, document.activeElement)) return;
      event.preventDefault();
      show();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, show]);

  return (
    <>
      <button
        type="button"
        aria-keyshortcuts="Control+K Meta+K /"
        aria-label={`搜索 ${shortcutHint}`}
        className="flex h-8 items-center gap-2 rounded-lg border border-divider bg-content2 px-3 text-xs text-default-500 hover:bg-default-100"
        onPointerEnter={() => void loadPalette()}
        onFocus={() => void loadPalette()}
        onClick={show}
      >
        <Search className="size-3.5" aria-hidden />
        <span>搜索</span>
        <kbd className="rounded border border-divider bg-content1 px-1.5 font-sans text-[11px]">{shortcutHint}</kbd>
      </button>
      {open ? (
        <Suspense fallback={null}>
          <CommandPalette onClose={close} />
        </Suspense>
      ) : null}
    </>
  );
}
