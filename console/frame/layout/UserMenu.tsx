import { Dropdown, DropdownItem, DropdownMenu, DropdownTrigger, Tooltip } from "@heroui/react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { signOut } from "../auth/signOut";
import { toastError } from "../ui/toast";

export function UserMenu({ displayName }: { displayName: string }) {
  const { t } = useTranslation("nav");
  const navigate = useNavigate();
  const initial = displayName.charAt(0).toUpperCase();

  const onAction = (key: React.Key) => {
    if (key === "logout") {
      signOut("/login").catch((error: unknown) =>
        toastError(`退出失败，请重试: ${error instanceof Error ? error.message : String(error)}`),
      );
      return;
    }
    navigate("/");
  };

  return (
    <Dropdown placement="right-end">
      <Tooltip content={displayName} placement="right">
        <div>
          <DropdownTrigger>
            <button
              type="button"
              aria-label={displayName}
              className="flex h-9 w-9 items-center justify-center rounded-full text-sm font-semibold text-white"
              style={{ background: "linear-gradient(135deg, var(--product-identity), var(--product-action))" }}
            >
              {initial}
            </button>
          </DropdownTrigger>
        </div>
      </Tooltip>
      <DropdownMenu aria-label="用户菜单" onAction={onAction}>
        <DropdownItem key="personal">{t("avatar.personalSettings", { defaultValue: "个人设置" })}</DropdownItem>
        <DropdownItem key="dashboard">{t("avatar.dashboard", { defaultValue: "仪表盘" })}</DropdownItem>
        <DropdownItem key="logout" color="danger" className="text-danger">
          {t("logout", { defaultValue: "退出登录" })}
        </DropdownItem>
      </DropdownMenu>
    </Dropdown>
  );
}
