import { Switch } from "@heroui/react";
import { useState } from "react";
import { toastWarning } from "../ui/toast";
import { desktopNotificationsOn, setDesktopNotifications } from "./desktopNotificationSetting";

/** "桌面通知": whether what needs the operator now also shows as a system notification. */
export function DesktopNotificationSwitch() {
  const [on, setOn] = useState(desktopNotificationsOn);
  const [asking, setAsking] = useState(false);

  const change = async (wanted: boolean) => {
    setAsking(true);
    try {
      const now = await setDesktopNotifications(wanted);
      setOn(now);
      if (wanted && !now) toastWarning("浏览器未允许桌面通知", "请在浏览器的网站设置中允许通知后再试");
    } finally {
      setAsking(false);
    }
  };

  return (
    <section className="rounded-xl border border-divider bg-content1" aria-label="桌面通知">
      <div className="flex items-center justify-between gap-4 px-4 py-3">
        <div className="min-w-0">
          <p className="text-sm font-medium text-foreground">桌面通知</p>
          <p className="text-xs text-default-500">节点离线、VM 预配失败、预算告警与任务失败激增时弹出系统通知(窗口在前台时仅页内提示)</p>
        </div>
        <Switch size="sm" aria-label="桌面通知" isSelected={on} isDisabled={asking} onValueChange={(wanted) => void change(wanted)} />
      </div>
    </section>
  );
}
