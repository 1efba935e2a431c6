import {
  Boxes,
  CreditCard,
  Eye,
  Heart,
  LogIn,
  type LucideIcon,
  MessageSquareText,
  PackageSearch,
  Search,
  ShoppingCart,
  Tag,
  Truck,
} from "lucide-react";

export interface TaskTypeInfo {
  label: string;
  Icon: LucideIcon;
}

// Kinds of work that run composition creates, keyed as the server writes them.
const TASK_TYPES: Record<string, TaskTypeInfo> = {
  search: { label: "关键词搜索", Icon: Search },
  "product-view": { label: "商品浏览", Icon: Eye },
  "add-to-cart": { label: "加入购物车", Icon: ShoppingCart },
  checkout: { label: "下单结算", Icon: CreditCard },
  wishlist: { label: "加入心愿单", Icon: Heart },
  review: { label: "发布评价", Icon: MessageSquareText },
  "price-check": { label: "价格巡检", Icon: Tag },
  "order-track": { label: "订单跟踪", Icon: Truck },
  "inventory-check": { label: "库存巡检", Icon: PackageSearch },
  login: { label: "账号登录", Icon: LogIn },
};

/** Label and icon of a type key; an unknown key is shown as itself with a generic icon. */
export function taskTypeInfo(type: string): TaskTypeInfo {
  return TASK_TYPES[type] ?? { label: type, Icon: Boxes };
}
