import { memo } from "react";
import { Chip } from "@heroui/react";
import { BellRing } from "lucide-react";
import { useNavigate } from "react-router";
import { inAppPath } from "../../frame/addresses/addressRules";
import { EmptyState, RecordBoundary, SectionCard, UNREADABLE_RECORD } from "../../frame/ui";
import type { ClusterAlert } from "../api/types";
import { alertTone } from "./dashboardRules";
import { PanelPlaceholder } from "./PanelPlaceholder";

function AlertRow({ alert }: { alert: ClusterAlert }) {
  const navigate = useNavigate();
  const body = (
    <>
      <Chip size="sm" variant="flat" color={alertTone(alert.level)} className="shrink-0">
        {alert.level}
      </Chip>
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm">{alert.message}</span>
        <span className="block text-[11px] text-default-500">{alert.at}</span>
      </span>
    </>
  );
  // The link comes from the server: it may only lead to a page of the console itself.
  const link = alert.link ? inAppPath(alert.link) : undefined;
  if (!link) return <li className="flex items-start gap-2 rounded-lg px-2 py-1.5">{body}</li>;
  return (
    <li>
      <button
        type="button"
        onClick={() => navigate(link)}
        className="flex w-full items-start gap-2 rounded-lg px-2 py-1.5 text-left hover:bg-default-100"
      >
        {body}
      </button>
    </li>
  );
}

export const AlertsPanel = memo(function AlertsPanel({ alerts, loading }: { alerts: ClusterAlert[]; loading: boolean }) {
  return (
    <SectionCard Icon={BellRing} title="近期告警" description="最近 10 条">
      {loading ? (
        <PanelPlaceholder rows={3} />
      ) : alerts.length === 0 ? (
        <EmptyState Icon={BellRing} title="一切平静" description="无告警" size="compact" />
      ) : (
        <ul className="max-h-56 space-y-0.5 overflow-y-auto">
          {alerts.map((alert) => (
            <RecordBoundary key={alert.id} record={alert} fallback={<li className="px-2 py-1.5 text-xs text-danger">{UNREADABLE_RECORD}</li>}>
              <AlertRow alert={alert} />
            </RecordBoundary>
          ))}
        </ul>
      )}
    </SectionCard>
  );
});
