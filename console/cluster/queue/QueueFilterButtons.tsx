import type { TaskFilterKey } from "../api/queryKeys";
import { QUEUE_FILTERS } from "./queueFilters";
import type { TaskCounts } from "./taskCounts";

const SELECTED_BADGE: Record<TaskFilterKey, string> = {
  all: "bg-default-200 text-foreground",
  running: "bg-primary text-primary-foreground",
  completed: "bg-success text-success-foreground",
  failed: "bg-danger text-danger-foreground",
  pending: "bg-warning text-warning-foreground",
};

interface QueueFilterButtonsProps {
  selected: TaskFilterKey;
  counts: TaskCounts;
  /** Badges fade until the first list has arrived. */
  countsPending: boolean;
  onSelect: (key: TaskFilterKey) => void;
}

export function QueueFilterButtons({ selected, counts, countsPending, onSelect }: QueueFilterButtonsProps) {
  return (
    <div role="group" aria-label="状态筛选" className="flex flex-wrap gap-1">
      {QUEUE_FILTERS.map((filter) => {
        const active = filter.key === selected;
        return (
          <button
            key={filter.key}
            type="button"
            aria-pressed={active}
            data-filter={filter.key}
            onClick={() => onSelect(filter.key)}
            className={`inline-flex h-8 items-center gap-1.5 rounded-lg px-3 text-sm transition-colors ${
              active ? "bg-content1 font-medium text-foreground shadow-sm ring-1 ring-divider" : "text-default-500 hover:bg-default-100"
            }`}
          >
            {filter.label}
            <span
              className={`min-w-6 rounded-full px-1.5 text-xs tabular-nums transition-opacity ${
                active ? SELECTED_BADGE[filter.key] : "bg-default-100 text-default-600"
              } ${countsPending ? "opacity-40" : ""}`}
            >
              {counts[filter.key]}
            </span>
          </button>
        );
      })}
    </div>
  );
}
