import { taskTypeInfo } from "../tables/taskTypes";

export function TaskTypeLabel({ type, className = "" }: { type: string; className?: string }) {
  const { label, Icon } = taskTypeInfo(type);
  return (
    <span title={`原始 type=${type}`} className={`inline-flex min-w-0 items-center gap-1 ${className}`}>
      <Icon className="size-3.5 shrink-0 text-default-500" aria-hidden />
      <span className="truncate">{label}</span>
    </span>
  );
}
