import { useTranslation } from "react-i18next";
import { useLocation, useNavigate } from "react-router";
import { breadcrumbs } from "./navigationRules";
import type { NavGroup } from "./navigationTable";

export function HeaderBreadcrumbs({ groups }: { groups: NavGroup[] }) {
  const { t } = useTranslation("nav");
  const location = useLocation();
  const navigate = useNavigate();
  const crumbs = breadcrumbs(groups, location, (key) => t(key, { defaultValue: key }));
  return (
    <nav aria-label="breadcrumb" className="min-w-0">
      <ol className="flex items-center gap-1.5 text-sm">
        {crumbs.map((crumb, index) => {
          const last = index === crumbs.length - 1;
          return (
            <li key={`${index}-${crumb.label}`} className="flex min-w-0 items-center gap-1.5">
              {index > 0 ? <span className="text-default-400" aria-hidden="true">›</span> : null}
              {last ? (
                <span aria-current="page" className="truncate font-medium text-foreground">
                  {crumb.label}
                </span>
              ) : crumb.to ? (
                <button type="button" className="truncate text-default-500 hover:text-foreground" onClick={() => navigate(crumb.to!)}>
                  {crumb.label}
                </button>
              ) : (
                <span className="truncate text-default-500">{crumb.label}</span>
              )}
            </li>
          );
        })}
      </ol>
    </nav>
  );
}
