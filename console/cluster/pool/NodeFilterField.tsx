import { Input } from "@heroui/react";
import { Search } from "lucide-react";
import { memo } from "react";

interface NodeFilterFieldProps {
  value: string;
  onValueChange: (value: string) => void;
}

/**
 * The node filter. Kept out of the page's refreshes: the field renders again only when its text
 * changes, since each render of the toolkit's field registers its ids anew with a registry that
 * forgets them only when the field goes away.
 */
export const NodeFilterField = memo(function NodeFilterField({ value, onValueChange }: NodeFilterFieldProps) {
  return (
    <Input
      size="sm"
      className="w-64"
      aria-label="筛选节点"
      placeholder="节点名 / 区域 / 机型"
      startContent={<Search className="size-3.5 text-default-400" />}
      isClearable
      value={value}
      onValueChange={onValueChange}
    />
  );
});
