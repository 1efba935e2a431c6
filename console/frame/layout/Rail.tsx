import { useTranslation } from "react-i18next";
import { useLocation, useNavigate } from "react-router";
import { activeGroupId } from "./navigationRules";
import type { NavGroup } from "./navigationTable";
import { GroupMenu } from "./GroupMenu";
import { useFloatingMenu } from "./useFloatingMenu";
import { useUnreadNotificationCount } from "./useUnreadNotificationCount";
import { UserMenu } from "./UserMenu";

// The settings group holds the notification centre; its button carries the unread count.
const NOTIFICATIONS_GROUP = "admin";

function UnreadBadge({ count }: { count: number }) {
  return (
    <span
      data-badge="unread"
      aria-label={`${count} 条未读通知`}
      className="absolute right-1 top-1 min-w-4 rounded-full bg-danger px-1 text-center text-[10px] font-semibold leading-4 text-danger-foreground"
    >
      {count > 99 ? "99+" : count}
    </span>
  );
}

export function Rail({ groups, displayName }: { groups: NavGroup[]; displayName: string }) {
  const { t } = useTranslation("nav");
  const navigate = useNavigate();
  const location = useLocation();
  const active = activeGroupId(groups, location);
  const menu = useFloatingMenu();
  const openGroup = menu.open ? groups.find((group) => group.id === menu.open!.groupId) : undefined;
  const unread = useUnreadNotificationCount(groups.some((group) => group.id === NOTIFICATIONS_GROUP));

  const anchorOf = (element: HTMLElement) => {
    const rect = element.getBoundingClientRect();
    return { top: rect.top, bottom: rect.bottom };
  };

  return (
    <aside
      className="relative flex h-screen w-[72px] shrink-0 flex-col items-center gap-1 bg-content2 py-3"
      aria-label="主导航"
    >
      <span
        aria-hidden="true"
        className="absolute right-0 top-0 h-full w-px opacity-40"
        style={{ background: "linear-gradient(to bottom, var(--product-identity), var(--product-action))" }}
      />
      <button
        type="button"
        aria-label="回到主页"
        onClick={() => navigate("/")}
        className="mb-2 flex h-9 w-9 items-center justify-center overflow-hidden rounded-lg"
      >
        <img src="/assets/logo.svg" alt="" className="h-9 w-9" />
      </button>
      <nav className="flex flex-1 flex-col items-center gap-1 overflow-y-auto">
        {groups.map((group) => {
          const Icon = group.icon;
          const isActive = group.id === active;
          const hasMenu = group.children.length > 1;
          const label = t(group.labelKey, { defaultValue: group.labelKey });
          return (
            <button
              key={group.id}
              type="button"
              data-nav-group={group.id}
              aria-haspopup={hasMenu ? "menu" : undefined}
              aria-expanded={hasMenu ? menu.open?.groupId === group.id : undefined}
              aria-current={isActive ? "true" : undefined}
              onPointerEnter={(event) => hasMenu && menu.openSoon({ groupId: group.id, anchor: anchorOf(event.currentTarget) })}
              onPointerLeave={() => menu.closeSoon()}
              onClick={(event) => {
                // A press without a pointer (detail 0) came from Enter or Space.
                if (hasMenu) menu.openNow({ groupId: group.id, anchor: anchorOf(event.currentTarget), byKeyboard: event.detail === 0 });
                navigate(group.children[0]!.path);
              }}
              className={`relative flex h-14 w-14 flex-col items-center justify-center gap-1 rounded-xl text-[11px] ${
                isActive ? "bg-[var(--product-action)] text-primary-foreground" : "text-default-500 hover:bg-default-100"
              }`}
            >
              <Icon className="h-5 w-5" />
              <span className="leading-none">{label}</span>
              {group.id === NOTIFICATIONS_GROUP && unread > 0 ? <UnreadBadge count={unread} /> : null}
            </button>
          );
        })}
      </nav>
      <UserMenu displayName={displayName} />
      {openGroup && menu.open ? (
        <GroupMenu group={openGroup} state={menu.open} onPointerEnter={menu.keepOpen} onPointerLeave={menu.closeSoon} onNavigate={menu.closeNow} />
      ) : null}
    </aside>
  );
}
