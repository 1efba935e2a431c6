import { Chip } from "@heroui/react";
import { BellRing } from "lucide-react";
import { useNavigate } from "react-router";
import { EmptyState, SectionCard } from "../../frame/ui";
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
  const link = alert.link;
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

export function AlertsPanel({ alerts, loading }: { alerts: ClusterAlert[]; loading: boolean }) {
  return (
    <SectionCard Icon={BellRing} title="近期告警" description="最近 10 条">
      {loading ? (
        <PanelPlaceholder rows={3} />
      ) : alerts.length === 0 ? (
        <EmptyState Icon={BellRing} title="一切平静" description="无告警" size="compact" />
      ) : (
        <ul className="max-h-56 space-y-0.5 overflow-y-auto">
          {alerts.map((alert) => (
            <AlertRow key={alert.id} alert={alert} />
          ))}
        </ul>
      )}
    </SectionCard>
  );
}
