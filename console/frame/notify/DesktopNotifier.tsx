import { useQuery } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { clusterApi } from "../../cluster/api/clusterApi";
import { clusterKeys } from "../../cluster/api/queryKeys";
import { openClusterEventStream } from "../../cluster/events/clusterEventStream";
import { requestStreamTicket } from "../../cluster/events/streamTicket";
import { platformKeys } from "../../platform/platformKeys";
import { inAppPath } from "../addresses/addressRules";
import { API_BASE, useBuyerApiWithOps } from "../api";
import { deliverNotification } from "./deliverNotification";
import { happeningOfAlert, happeningOfCentre, happeningOfEvent, NOTIFYING_EVENT_NAMES, type CentreRecord, type Happening } from "./happenings";
import { NotifyGate, type SeenStore } from "./notifyGate";

const SEEN_KEY = "tarvel_notified";
const localSeenStore: SeenStore = {
  load: () => {
    try {
      const entries: unknown = JSON.parse(localStorage.getItem(SEEN_KEY) ?? "[]");
      return Array.isArray(entries) ? (entries as Array<[string, number]>) : [];
    } catch {
      return [];
    }
  },
  save: (entries) => localStorage.setItem(SEEN_KEY, JSON.stringify(entries)),
};

const ALERTS_INTERVAL_MS = 15_000;
const CENTRE_INTERVAL_MS = 15_000;

/**
 * Feeds `happenings` of each answer to the gate. The first answer only tells what was there
 * before the console looked; it is remembered, not announced.
 */
function useOfferedOnChange(gate: NotifyGate, happenings: readonly Happening[] | undefined, remembered: readonly Happening[] | undefined) {
  const baseline = useRef(false);
  useEffect(() => {
    if (!happenings || !remembered) return;
    if (!baseline.current) {
      baseline.current = true;
      for (const happening of remembered) gate.remember(happening);
      return;
    }
    for (const happening of happenings) gate.offer(happening);
  }, [gate, happenings, remembered]);
}

/** Raises system notifications for what needs an operator now; renders nothing. */
export default function DesktopNotifier() {
  const navigate = useNavigate();
  const navigateRef = useRef(navigate);
  useEffect(() => {
    navigateRef.current = navigate;
  });
  const { buyerApi } = useBuyerApiWithOps();

  const [gate] = useState(
    () =>
      new NotifyGate({
        now: Date.now,
        schedule: (run, delayMs) => {
          const timer = setTimeout(run, delayMs);
          return () => clearTimeout(timer);
        },
        deliver: (delivery) => deliverNotification(delivery, (path) => navigateRef.current(inAppPath(path))),
        store: localSeenStore,
      }),
  );
  useEffect(() => () => gate.stop(), [gate]);

  useEffect(
    () =>
      openClusterEventStream({
        baseUrl: API_BASE,
        getTicket: () => requestStreamTicket(API_BASE),
        names: NOTIFYING_EVENT_NAMES,
        currentHandler: () => (event) => {
          const happening = happeningOfEvent(event.type, event.data);
          if (happening) gate.offer(happening);
        },
      }),
    [gate],
  );

  const alerts = useQuery({
    queryKey: clusterKeys.summary(),
    queryFn: ({ signal }) => clusterApi.getStatsSummary({ signal }),
    refetchInterval: ALERTS_INTERVAL_MS,
    select: (summary) => (summary.recentAlerts ?? []).flatMap((alert) => happeningOfAlert(alert) ?? []),
  });
  useOfferedOnChange(gate, alerts.data, alerts.data);

  const preferences = useQuery({
    queryKey: platformKeys.notificationPrefs(),
    queryFn: () => buyerApi.getNotificationPrefs<Record<string, boolean>>(),
  });
  const unread = useQuery({
    queryKey: [...platformKeys.notifications("", true), "notifier"],
    queryFn: async () =>
      ((await buyerApi.listNotifications<{ data?: CentreRecord[] } | undefined>({ unread: true, limit: 50 }))?.data ?? []) as CentreRecord[],
    refetchInterval: CENTRE_INTERVAL_MS,
  });
  // Preferences that cannot be read count as all on, like the preferences page shows them.
  const prefs = preferences.data ?? (preferences.isError ? {} : undefined);
  const centre = useCentreHappenings(unread.data, prefs);
  useOfferedOnChange(gate, centre?.wanted, centre?.all);

  return null;
}

function useCentreHappenings(records: CentreRecord[] | undefined, prefs: Record<string, boolean> | undefined) {
  return useMemo(
    () =>
      records && prefs
        ? {
            wanted: records.flatMap((record) => happeningOfCentre(record, prefs) ?? []),
            all: records.flatMap((record) => happeningOfCentre(record, {}) ?? []),
          }
        : undefined,
    [records, prefs],
  );
}
