import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { nextRowIndex } from "./rowNavigation";
import { WindowedTable } from "./WindowedTable";

interface Item {
  id: string;
  name: string;
}

const items = (count: number): Item[] => Array.from({ length: count }, (_, i) => ({ id: `n${i}`, name: `node ${i}` }));
const COLUMNS = [
  { key: "name", header: "名称" },
  { key: "state", header: "状态" },
];
const itemKey = (item: Item) => item.id;
const itemAttributes = (item: Item) => ({ "data-item-id": item.id });

function renderTable(rows: Item[] | undefined, extra: Partial<Parameters<typeof WindowedTable<Item, boolean>>[0]> = {}) {
  const renderCells = vi.fn((item: Item, marked: boolean) => (
    <>
      <td>{item.name}</td>
      <td>{marked ? "marked" : ""}</td>
    </>
  ));
  const props = { label: "节点", columns: COLUMNS, rowKey: itemKey, renderCells, rowAttributes: itemAttributes, rowHeight: 40, ...extra };
  const view = render(<WindowedTable<Item, boolean> rows={rows} {...props} />);
  return { ...view, renderCells, rerenderWith: (next: Item[], more = {}) => view.rerender(<WindowedTable<Item, boolean> rows={next} {...props} {...more} />) };
}

const drawnRows = () => document.querySelectorAll<HTMLElement>("tr[data-item-id]");
const row = (id: string) => document.querySelector<HTMLElement>(`tr[data-item-id="${id}"]`)!;

describe("WindowedTable without layout", () => {
  it("draws every row with the table's size and each row's place for assistive technology", () => {
    renderTable(items(3));
    const table = screen.getByRole("table", { name: "节点" });
    expect(table).toHaveAttribute("aria-rowcount", "4");
    expect([...drawnRows()].map((r) => r.getAttribute("aria-rowindex"))).toEqual(["2", "3", "4"]);
    expect(within(table).getAllByRole("columnheader").map((h) => h.textContent)).toEqual(["名称", "状态"]);
  });

  it("shows placeholder rows before the first answer and the empty body for an empty list", () => {
    const { rerenderWith } = renderTable(undefined, { empty: <p>无记录</p> });
    expect(screen.getByRole("table")).toHaveAttribute("aria-busy", "true");
    expect(drawnRows()).toHaveLength(0);
    rerenderWith([]);
    expect(screen.getByText("无记录")).toBeInTheDocument();
    expect(screen.getByRole("table")).not.toHaveAttribute("aria-busy");
  });

  it("draws again only rows whose record or state changed, also when the list is reordered", () => {
    const list = items(4);
    const { renderCells, rerenderWith } = renderTable(list, { rowState: () => false });
    renderCells.mockClear();
    // The same records in a new list, one of them replaced: only that one is drawn again.
    const next = [list[3]!, list[0]!, list[1]!, { ...list[2]!, name: "renamed" }];
    rerenderWith(next);
    expect(renderCells.mock.calls.map(([item]) => item.id)).toEqual(["n2"]);
    expect([...drawnRows()].map((r) => r.dataset["itemId"])).toEqual(["n3", "n0", "n1", "n2"]);

    renderCells.mockClear();
    rerenderWith(next, { rowState: (item: Item) => item.id === "n1" });
    expect(renderCells.mock.calls.map(([item]) => item.id)).toEqual(["n1"]);
    expect(within(row("n1")).getByText("marked")).toBeInTheDocument();
  });

  it("moves between rows with the keyboard and opens one with Enter, leaving keys on buttons alone", async () => {
    const onOpen = vi.fn();
    const list = items(5);
    renderTable(list, {
      onOpen,
      renderCells: (item: Item) => (
        <td>
          <button type="button">{item.name}</button>
        </td>
      ),
    });
    act(() => row("n0").focus());
    await userEvent.keyboard("{ArrowDown}{ArrowDown}");
    expect(row("n2")).toHaveFocus();
    await userEvent.keyboard("{End}");
    expect(row("n4")).toHaveFocus();
    await userEvent.keyboard("{Home}{ArrowUp}");
    expect(row("n0")).toHaveFocus();
    await userEvent.keyboard("{Enter}");
    expect(onOpen).toHaveBeenCalledWith(list[0]);

    act(() => within(row("n1")).getByRole("button").focus());
    await userEvent.keyboard("{ArrowDown}{Enter}");
    expect(within(row("n1")).getByRole("button")).toHaveFocus();
    expect(onOpen).toHaveBeenCalledTimes(1);
  });
});

describe("WindowedTable in a laid-out box", () => {
  afterEach(() => vi.restoreAllMocks());

  // A box 400 px high over a header of 40 px and 1,000 rows of 40: jsdom lays nothing out, so
  // the sizes the virtualiser reads are given.
  const layOut = () => {
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(400);
    vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockReturnValue(40 + 1000 * 40);
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(40);
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue(DOMRect.fromRect({ width: 800, height: 400 }));
  };

  it("draws only the rows near the view, the rest stood in for by their height", () => {
    layOut();
    renderTable(items(1000));
    expect(screen.getByRole("table")).toHaveAttribute("aria-rowcount", "1001");
    expect(drawnRows().length).toBeGreaterThan(5);
    expect(drawnRows().length).toBeLessThan(30);
    const spacers = [...document.querySelectorAll<HTMLElement>("tr[aria-hidden] td")].map((td) => parseInt(td.style.height, 10));
    const drawnHeight = drawnRows().length * 40;
    expect(spacers.reduce((sum, h) => sum + h, 0) + drawnHeight).toBe(1000 * 40);
  });

  it("keeps the focused row drawn far out of view and draws the row End reaches", async () => {
    layOut();
    // Scrolling moves the box's offset and tells its listeners, as a browser would.
    const scrollTo = vi.fn(function scroll(this: HTMLElement, options: ScrollToOptions) {
      Object.defineProperty(this, "scrollTop", { configurable: true, value: options.top ?? 0 });
      this.dispatchEvent(new Event("scroll"));
    });
    HTMLElement.prototype.scrollTo = scrollTo as unknown as typeof HTMLElement.prototype.scrollTo;
    renderTable(items(1000));
    act(() => row("n0").focus());
    await userEvent.keyboard("{End}");
    expect(row("n999")).toHaveFocus();
    expect(row("n999")).toHaveAttribute("aria-rowindex", "1001");
    // The box was asked to scroll to the end; the first row left the window, and n999 stays.
    expect(scrollTo).toHaveBeenCalled();
    expect(row("n0")).toBeNull();
    const box = screen.getByRole("table").parentElement!;
    Object.defineProperty(box, "scrollTop", { configurable: true, value: 0 });
    fireEvent.scroll(box);
    expect(row("n0")).not.toBeNull();
    expect(row("n999")).toHaveFocus();
  });
});

describe("nextRowIndex", () => {
  it.each([
    ["ArrowDown", 3, 4],
    ["ArrowUp", 3, 2],
    ["PageDown", 3, 9],
    ["PageDown", 7, 9],
    ["PageUp", 7, 1],
    ["PageUp", 3, 0],
    ["Home", 3, 0],
    ["End", 3, 9],
    ["ArrowDown", 9, undefined],
    ["ArrowUp", 0, undefined],
    ["Tab", 3, undefined],
  ])("%s from row %i of 10 (6 a page) goes to %s", (key, from, to) => {
    expect(nextRowIndex(key, from, 10, 6)).toBe(to);
  });
});
