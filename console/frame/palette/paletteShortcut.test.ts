import { describe, expect, test } from "vitest";
import { opensPalette } from "./paletteShortcut";

const key = (k: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean; shiftKey: boolean }> = {}) => ({
  key: k,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});
const element = (html: string) => {
  document.body.innerHTML = html;
  return document.body.firstElementChild;
};

describe("the palette's shortcut", () => {
  test.each([
    ["Ctrl+K", key("k", { ctrlKey: true }), "<button></button>", true],
    ["⌘K", key("k", { metaKey: true }), "<button></button>", true],
    ["Ctrl+K with Caps Lock", key("K", { ctrlKey: true }), "<button></button>", true],
    ["Ctrl+K in a text field", key("k", { ctrlKey: true }), "<input type='text'>", true],
    ["Ctrl+Shift+K", key("K", { ctrlKey: true, shiftKey: true }), "<button></button>", false],
    ["Ctrl+Alt+K", key("k", { ctrlKey: true, altKey: true }), "<button></button>", false],
    ["plain K", key("k"), "<button></button>", false],
    ["/ on a button", key("/"), "<button></button>", true],
    ["/ on a checkbox", key("/"), "<input type='checkbox'>", true],
    ["/ with nothing focused", key("/"), null, true],
    ["/ in a text field", key("/"), "<input type='search'>", false],
    ["/ in a text area", key("/"), "<textarea></textarea>", false],
    ["/ in editable text", key("/"), "<div contenteditable='true'></div>", false],
    ["Ctrl+/", key("/", { ctrlKey: true }), "<button></button>", false],
  ])("%s: %s", (_, event, html, opens) => {
    expect(opensPalette(event, html === null ? null : element(html))).toBe(opens);
  });
});
