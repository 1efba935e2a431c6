import {
  Boxes,
  Camera,
  type LucideIcon,
  MessageSquareText,
  Search,
  ShoppingCart,
  Store,
  Tag,
} from "lucide-react";

export interface TaskTypeInfo {
  label: string;
  Icon: LucideIcon;
}

// Kinds of work that run composition creates, keyed as the server writes them.
const TASK_TYPES = new Map<string, TaskTypeInfo>(Object.entries({
  "keyword-search": { label: "关键词搜索", Icon: Search },
  "listing-snapshot": { label: "商品快照", Icon: Camera },
  "price-watch": { label: "价格监控", Icon: Tag },
  "review-scan": { label: "评论扫描", Icon: MessageSquareText },
  "add-to-cart": { label: "加入购物车", Icon: ShoppingCart },
  "seller-check": { label: "卖家核查", Icon: Store },
} satisfies Record<string, TaskTypeInfo>));

/** Label and icon of a type key; an unknown key is shown as itself with a generic icon. */
export function taskTypeInfo(type: string): TaskTypeInfo {
  return TASK_TYPES.get(type) ?? { label: String(type ?? ""), Icon: Boxes };
}
