import { ChevronLeft, Search } from "lucide-react";
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { copyToClipboard } from "../../cluster/components/copyToClipboard";
import { useNodeActions } from "../../cluster/nodes/useNodeActions";
import { hasAnyScope } from "../auth/sessionStore";
import { useVisibleNavigation } from "../layout/useVisibleNavigation";
import { toastSuccess } from "../ui/toast";
import { pageEntries } from "./pageEntries";
import { actionsFor, type PaletteAction } from "./paletteActions";
import { GROUP_LABELS, type EntityEntry, type PaletteEntry } from "./paletteEntries";
import { createPaletteSearch, type ResultSection } from "./paletteSearch";
import { readRecent, rememberRecent } from "./recentItems";
import { useCachedEntities } from "./useCachedEntities";
import { useIdLookup } from "./useIdLookup";
import { useSlicedSearch } from "./useSlicedSearch";

interface Row {
  id: string;
  title: string;
  detail?: string;
  choose?: () => void;
}
interface Section {
  label: string;
  rows: Row[];
}

const SECTION_LABELS: Record<ResultSection["group"], string> = { ...GROUP_LABELS, recent: "最近打开" };

export interface CommandPaletteProps {
  onClose: () => void;
}

/** Finds pages and cluster records by a few letters, and acts on the one chosen. */
export default function CommandPalette({ onClose }: CommandPaletteProps) {
  const navigate = useNavigate();
  const { t } = useTranslation("nav");
  const groups = useVisibleNavigation();
  const nodeActions = useNodeActions();
  const listId = useId();
  const inputRef = useRef<HTMLInputElement>(null);
  const [query, setQuery] = useState("");
  const [chosen, setChosen] = useState<EntityEntry | null>(null);
  const [active, setActive] = useState(0);
  const [busy, setBusy] = useState(false);
  const [search] = useState(createPaletteSearch);

  const pages = useMemo(() => pageEntries(groups, (key) => t(key, { defaultValue: key })), [groups, t]);
  const entities = useCachedEntities();
  const recent = useMemo(() => readRecent(), []);
  const trimmed = query.trim();
  const cachedIds = useMemo(() => new Set(entities.map((item) => (item.entry.kind === "page" ? "" : item.entry.id))), [entities]);
  const cachedHit = cachedIds.has(trimmed);
  const lookup = useIdLookup(chosen ? "" : trimmed, cachedHit);
  const found = lookup && "found" in lookup ? lookup.found : undefined;
  // One object while its parts stay the same, so the search can narrow its last matches.
  const sources = useMemo(() => ({ pages, entities: found ? [...entities, ...found] : entities, recent }), [pages, entities, found, recent]);
  // The field answers each key at once; the results follow in slices that leave the page free.
  const results = useSlicedSearch(search, chosen ? "" : query, sources);

  useEffect(() => inputRef.current?.focus(), [chosen]);

  const open = (entry: PaletteEntry, path: string) => {
    rememberRecent(entry);
    onClose();
    void navigate(path);
  };

  const runAction = async (entity: EntityEntry, action: PaletteAction) => {
    if (action.path) return open(entity, action.path);
    if (action.id === "copy-id") {
      onClose();
      return copyToClipboard(entity.id, "ID");
    }
    setBusy(true);
    const done = await nodeActions.run(entity.id, action.id === "drain" ? "drain" : "online");
    setBusy(false);
    if (done) toastSuccess(`${entity.title}: ${action.label} 已提交`);
    rememberRecent(entity);
    onClose();
  };

  const choose = (entry: PaletteEntry) => {
    if (entry.kind === "page") return open(entry, entry.path);
    setChosen(entry);
    setQuery("");
    setActive(0);
  };

  const sections = useMemo<Section[]>(() => {
    if (chosen) {
      const rows = actionsFor(chosen, hasAnyScope)
        .filter((action) => action.label.toLowerCase().includes(query.trim().toLowerCase()))
        .map((action) => ({ id: `action-${action.id}`, title: action.label, choose: () => void runAction(chosen, action) }));
      return [{ label: `${GROUP_LABELS.action} · ${chosen.title}`, rows }];
    }
    const shown: Section[] = results.map((section) => ({
      label: SECTION_LABELS[section.group],
      rows: section.entries.map((entry) => ({ id: entry.key, title: entry.title, detail: entry.detail, choose: () => choose(entry) })),
    }));
    if (lookup && "state" in lookup) shown.push({ label: "服务器查找", rows: [{ id: "lookup", title: `正在查找 ${lookup.query}…` }] });
    else if (lookup && "failed" in lookup) shown.push({ label: "服务器查找", rows: [{ id: "lookup", title: `查找 ${lookup.query} 失败: ${lookup.failed}` }] });
    else if (lookup && lookup.found.length === 0 && shown.length === 0) shown.push({ label: "服务器查找", rows: [{ id: "lookup", title: `服务器上没有 ${lookup.query}` }] });
    return shown;
    // runAction and choose close over state that the dependencies below already cover.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [chosen, query, results, lookup]);

  const choosable = useMemo(() => sections.flatMap((section) => section.rows.filter((row) => row.choose)), [sections]);
  const activeRow = choosable[Math.min(active, choosable.length - 1)];
  const optionId = (row: Row) => `${listId}-${row.id}`;

  useEffect(() => {
    if (activeRow) document.getElementById(optionId(activeRow))?.scrollIntoView({ block: "nearest" });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [activeRow]);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (choosable.length === 0) return;
      const step = event.key === "ArrowDown" ? 1 : -1;
      setActive((current) => (Math.min(current, choosable.length - 1) + step + choosable.length) % choosable.length);
    } else if (event.key === "Enter") {
      event.preventDefault();
      if (!busy) activeRow?.choose?.();
    } else if (event.key === "Escape") {
      event.preventDefault();
      onClose();
    } else if (event.key === "Backspace" && chosen && query === "") {
      setChosen(null);
      setActive(0);
    } else if (event.key === "Tab") {
      // The field is the dialog's only stop; the list follows it by the active option.
      event.preventDefault();
    }
  };

  return (
    <div className="fixed inset-0 z-50 flex items-start justify-center bg-black/40 pt-[12vh]" onMouseDown={onClose}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label="命令面板"
        className="flex max-h-[70vh] w-[600px] max-w-[92vw] flex-col overflow-hidden rounded-xl border border-divider bg-content1 shadow-2xl"
        onMouseDown={(event) => event.stopPropagation()}
      >
        <div className="flex items-center gap-2 border-b-2 border-divider px-4 focus-within:border-primary">
          {chosen ? (
            <button
              type="button"
              tabIndex={-1}
              aria-label="返回搜索"
              className="flex items-center gap-1 rounded-md bg-default-100 px-2 py-1 text-xs text-foreground"
              onClick={() => setChosen(null)}
            >
              <ChevronLeft className="size-3" />
              {chosen.title}
            </button>
          ) : (
            <Search className="size-4 shrink-0 text-default-500" aria-hidden />
          )}
          <input
            ref={inputRef}
            role="combobox"
            aria-expanded="true"
            aria-controls={listId}
            aria-autocomplete="list"
            aria-activedescendant={activeRow ? optionId(activeRow) : undefined}
            aria-label={chosen ? `对 ${chosen.title} 的操作` : "搜索页面、节点、VM、任务"}
            placeholder={chosen ? "选择操作…" : "搜索页面、节点、VM、任务…"}
            className="h-12 min-w-0 flex-1 bg-transparent text-sm text-foreground placeholder:text-default-400"
            // The row's border shows the focus; the console's focus ring would cut across the dialog's edge.
            style={{ outline: "none" }}
            value={query}
            onChange={(event) => {
              setQuery(event.target.value);
              setActive(0);
            }}
            onKeyDown={onKeyDown}
          />
          {busy ? <span className="text-xs text-default-500">处理中…</span> : null}
        </div>
        <div id={listId} role="listbox" aria-label="结果" className="min-h-0 flex-1 overflow-y-auto py-2">
          {sections.length === 0 ? <p className="px-4 py-6 text-center text-sm text-default-500">没有匹配的结果</p> : null}
          {sections.map((section) => (
            <div key={section.label} role="group" aria-label={section.label}>
              <div role="presentation" className="px-4 pb-1 pt-2 text-[11px] font-medium text-default-500">
                {section.label}
              </div>
              {section.rows.map((row) =>
                row.choose ? (
                  <div
                    key={row.id}
                    id={optionId(row)}
                    role="option"
                    aria-selected={row === activeRow}
                    className={`mx-2 flex cursor-pointer items-baseline justify-between gap-4 rounded-md px-3 py-2 text-sm ${row === activeRow ? "bg-default-100 text-foreground" : "text-default-600"}`}
                    onMouseMove={() => setActive(choosable.indexOf(row))}
                    onClick={() => row.choose?.()}
                  >
                    <span className="truncate">{row.title}</span>
                    {row.detail ? <span className="shrink-0 truncate text-xs text-default-500">{row.detail}</span> : null}
                  </div>
                ) : (
                  <div key={row.id} role="option" aria-disabled="true" aria-selected="false" className="mx-2 px-3 py-2 text-xs text-default-500">
                    {row.title}
                  </div>
                ),
              )}
            </div>
          ))}
        </div>
        <div className="flex gap-4 border-t border-divider px-4 py-2 text-[11px] text-default-500">
          <span>↑↓ 选择</span>
          <span>Enter {chosen ? "执行" : "打开"}</span>
          {chosen ? <span>⌫ 返回</span> : null}
          <span>Esc 关闭</span>
        </div>
      </div>
    </div>
  );
}
