export { PageHeader, type PageHeaderProps } from "./PageHeader";
export { SectionCard, type SectionCardProps } from "./SectionCard";
export { StatTile, type StatTileProps } from "./StatTile";
export { EmptyState, type EmptyStateProps } from "./EmptyState";
export { RecordBoundary, UNREADABLE_RECORD } from "./RecordBoundary";
export { FilterBar, type FilterBarProps } from "./FilterBar";
export { toneIconBox, toneValueText, type Tone } from "./tones";
export { WindowedTable, type WindowedColumn, type WindowedTableProps, type RowAttributes } from "./WindowedTable";
export { shareRecordsById } from "./shareRecordsById";
