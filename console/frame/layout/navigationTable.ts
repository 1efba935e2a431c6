import {
  Activity,
  AlertTriangle,
  Bell,
  BookOpen,
  Boxes,
  Cpu,
  Gauge,
  GitBranch,
  Globe,
  HardDrive,
  KeyRound,
  LayoutDashboard,
  Layers,
  ListChecks,
  type LucideIcon,
  MonitorCog,
  Network,
  PlusSquare,
  ScrollText,
  Server,
  Settings,
  ShieldCheck,
  SlidersHorizontal,
  Sparkles,
  Timer,
  Wallet,
  Wrench,
  Zap,
} from "lucide-react";

export interface NavEntry {
  path: string;
  labelKey: string;
  icon: LucideIcon;
  requiredScopes?: string[];
}

export interface NavGroup {
  id: string;
  labelKey: string;
  icon: LucideIcon;
  requiredScopes?: string[];
  children: NavEntry[];
}

const READ = ["buyer:cluster:read"];
const TRIGGERS = ["buyer:trigger:read"];

export const navigationTable: NavGroup[] = [
  {
    id: "overview",
    labelKey: "groups.overview",
    icon: LayoutDashboard,
    requiredScopes: READ,
    children: [{ path: "/", labelKey: "items.dashboard", icon: LayoutDashboard }],
  },
  {
    id: "cluster",
    labelKey: "groups.nodes",
    icon: Server,
    requiredScopes: READ,
    children: [
      { path: "/nodes", labelKey: "items.nodesList", icon: Server },
      { path: "/nodes/fleet", labelKey: "items.vmFleet", icon: HardDrive },
      { path: "/browser-pool", labelKey: "items.browserPool", icon: Layers },
      { path: "/cluster/proxies", labelKey: "代理会话", icon: Network },
      { path: "/cluster/capacity", labelKey: "容量评分", icon: Gauge },
      { path: "/cluster/playbooks", labelKey: "Playbook 库", icon: BookOpen },
      { path: "/cluster/logs", labelKey: "节点日志", icon: ScrollText },
    ],
  },
  {
    id: "tasks",
    labelKey: "groups.tasks",
    icon: ListChecks,
    requiredScopes: READ,
    children: [
      { path: "/tasks/compose", labelKey: "新建编排", icon: PlusSquare },
      { path: "/tasks/triggers", labelKey: "触发器", icon: Zap, requiredScopes: TRIGGERS },
      { path: "/tasks/chains", labelKey: "编排链", icon: GitBranch },
      { path: "/tasks/live", labelKey: "实时执行", icon: Activity },
      { path: "/tasks/fires", labelKey: "触发历史", icon: Timer, requiredScopes: TRIGGERS },
      { path: "/tasks/failures", labelKey: "失败回溯", icon: AlertTriangle },
      { path: "/tasks/sla", labelKey: "SLA 看板", icon: Gauge, requiredScopes: TRIGGERS },
      { path: "/playbooks/enterprise", labelKey: "企业 DSL", icon: BookOpen },
      { path: "/playbooks/enterprise/heals", labelKey: "DSL 自愈", icon: Sparkles },
      { path: "/tasks/ops", labelKey: "运维与审计", icon: ShieldCheck, requiredScopes: TRIGGERS },
    ],
  },
  {
    id: "scaling",
    labelKey: "groups.scaling",
    icon: SlidersHorizontal,
    requiredScopes: ["buyer:cluster:manage"],
    children: [
      { path: "/scaling/autoscale", labelKey: "items.autoscale", icon: SlidersHorizontal },
      { path: "/scaling/proxies", labelKey: "items.scalingProxies", icon: Network },
      { path: "/scaling/budget", labelKey: "items.budget", icon: Wallet },
      { path: "/scaling/regions", labelKey: "items.regions", icon: Globe },
      { path: "/scaling/eligibility", labelKey: "items.eligibility", icon: ShieldCheck },
    ],
  },
  {
    id: "platform",
    labelKey: "groups.platform",
    icon: MonitorCog,
    requiredScopes: ["shared:vm-ops:manage"],
    children: [
      { path: "/platform/vm-ops", labelKey: "items.vmOps", icon: Wrench },
      { path: "/platform/buyer-monitoring", labelKey: "items.buyerMonitoring", icon: Activity },
      { path: "/platform/browser-binaries", labelKey: "items.browserBinaries", icon: Cpu },
      { path: "/platform/proxy-providers", labelKey: "items.proxyVendors", icon: Boxes },
      { path: "/platform/proxy-credentials", labelKey: "items.proxyCredentials", icon: KeyRound },
    ],
  },
  {
    id: "admin",
    labelKey: "groups.admin",
    icon: Settings,
    requiredScopes: READ,
    children: [
      { path: "/settings/notifications", labelKey: "items.notifications", icon: Bell },
      { path: "/settings/preferences", labelKey: "items.preferences", icon: Settings },
    ],
  },
];

/** The entry (and its group) whose path is exactly `path`, ignoring any query part. */
export function findNavEntry(path: string): { group: NavGroup; entry: NavEntry } | null {
  for (const group of navigationTable) {
    for (const entry of group.children) {
      if (entry.path.split("?")[0] === path) return { group, entry };
    }
  }
  return null;
}
