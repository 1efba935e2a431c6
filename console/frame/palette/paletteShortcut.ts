// Which key presses open the palette: Ctrl+K, ⌘K on a Mac keyboard, and "/" when no text
// field has the focus (there "/" is just a character).

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

function isTextField(element: Element | null): boolean {
  if (!element) return false;
  // Inside editable text, however deep (the attribute also covers environments without isContentEditable).
  if (element instanceof HTMLElement && (element.isContentEditable || element.closest("[contenteditable]:not([contenteditable='false'])"))) return true;
  const tag = element.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  if (tag !== "INPUT") return false;
  const type = (element as HTMLInputElement).type;
  return !["button", "checkbox", "radio", "submit", "reset", "range", "color", "file", "image"].includes(type);
}

export function opensPalette(event: KeyLike, focused: Element | null): boolean {
  if (event.altKey) return false;
  if (event.key.toLowerCase() === "k" && (event.ctrlKey || event.metaKey) && !event.shiftKey) return true;
  return event.key === "/" && !event.ctrlKey && !event.metaKey && !isTextField(focused);
}

export const isMacKeyboard = (platform: string): boolean => /mac|iphone|ipad/i.test(platform);
