import { Button, Skeleton, Switch } from "@heroui/react";
import { Bell, Save } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useBuyerApiWithOps } from "../../frame/api";
import { DesktopNotificationSwitch } from "../../frame/notify/DesktopNotificationSwitch";
import { PageHeader } from "../../frame/ui";
import { toastError, toastSuccess } from "../../frame/ui/toast";
import { platformKeys } from "../platformKeys";
import { mergePreferences, preferenceCatalogue, type NotificationPrefs } from "./preferenceCatalogue";

function errorText(error: unknown, fallback = "保存失败"): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

function sameSwitches(data: unknown, saved: NotificationPrefs): boolean {
  if (typeof data !== "object" || data === null) return false;
  const record = data as Record<string, unknown>;
  const keys = Object.keys(saved);
  return Object.keys(record).length === keys.length && keys.every((key) => record[key] === saved[key]);
}

export default function PersonalSettingsPage() {
  const { buyerApi } = useBuyerApiWithOps();
  const queryClient = useQueryClient();
  const prefs = useQuery({
    queryKey: platformKeys.notificationPrefs(),
    queryFn: () => buyerApi.getNotificationPrefs<unknown>(),
  });
  const [edited, setEdited] = useState<NotificationPrefs>({});
  const [changed, setChanged] = useState(false);
  // Counts the flips, so that a save knows whether switches moved while it was under way.
  const flips = useRef(0);
  // The copy a successful save puts in the cache: the screen already shows it, and maybe more.
  const savedCopy = useRef<NotificationPrefs | undefined>(undefined);

  // Every arrival of the server's preferences, a later refetch included, starts over from them;
  // the copy of a save does not.
  useEffect(() => {
    if (prefs.data === undefined) return;
    const ownSave = savedCopy.current !== undefined && sameSwitches(prefs.data, savedCopy.current);
    savedCopy.current = undefined;
    if (ownSave) return;
    setEdited(mergePreferences(prefs.data));
    setChanged(false);
  }, [prefs.data, prefs.dataUpdatedAt]);

  const save = useMutation({
    mutationFn: ({ body }: { body: NotificationPrefs; flipsAtSave: number }) => buyerApi.updateNotificationPrefs(body),
    onSuccess: (_result, { body, flipsAtSave }) => {
      toastSuccess("通知偏好已保存");
      // Switches flipped while the save was under way stay as they are, and still to be saved.
      if (flips.current === flipsAtSave) setChanged(false);
      // What was saved is what the server now holds; coming back shows it, not the old copy.
      savedCopy.current = body;
      queryClient.setQueryData(platformKeys.notificationPrefs(), body);
    },
    onError: (error) => toastError(errorText(error)),
  });

  const flip = (key: string, on: boolean) => {
    flips.current += 1;
    setEdited((current) => ({ ...current, [key]: on }));
    setChanged(true);
  };

  const header = (
    <PageHeader
      icon={<Bell />}
      eyebrow="我的偏好"
      title="通知偏好"
      description="控制哪些事件会触发系统通知"
      actions={
        <Button
          size="sm"
          color="primary"
          startContent={save.isPending ? null : <Save className="size-4" />}
          isDisabled={!changed}
          isLoading={save.isPending}
          onPress={() => save.mutate({ body: edited, flipsAtSave: flips.current })}
        >
          保存
        </Button>
      }
    />
  );

  if (prefs.isPending && prefs.isFetching) {
    return (
      <div className="max-w-lg space-y-3" aria-busy="true" aria-label="通知偏好加载中">
        {Array.from({ length: 4 }, (_, i) => (
          <Skeleton key={i} className="h-16 rounded-xl" />
        ))}
      </div>
    );
  }

  return (
    <div className="max-w-lg">
      {header}
      {prefs.isError ? (
        <p role="alert" className="mb-3 text-xs text-warning">
          {`未能读取已保存的偏好(${errorText(prefs.error, "无法连接 tarvel-core API")}),以下为默认值。`}
        </p>
      ) : null}
      <div className="space-y-3">
        <DesktopNotificationSwitch />
        {preferenceCatalogue.map((group) => (
          <section key={group.label} className="rounded-xl border border-divider bg-content1" aria-label={group.label}>
            <h2 className="border-b border-divider px-4 py-2.5 text-sm font-semibold text-foreground">{group.label}</h2>
            <ul>
              {group.events.map((event) => (
                <li
                  key={event.key}
                  className="flex items-center justify-between gap-4 border-b border-divider px-4 py-3 last:border-b-0"
                >
                  <div className="min-w-0">
                    <p className="text-sm font-medium text-foreground">{event.label}</p>
                    <p className="text-xs text-default-500">{event.description}</p>
                  </div>
                  <Switch
                    size="sm"
                    aria-label={event.label}
                    isSelected={edited[event.key] ?? true}
                    onValueChange={(on) => flip(event.key, on)}
                  />
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
    </div>
  );
}
