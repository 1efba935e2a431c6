import { Chip } from "@heroui/react";
import { Route } from "lucide-react";
import { SectionCard } from "../../frame/ui";
import { MARKET_ROUTES } from "./regions";

const RegionChip = ({ code }: { code: string }) => (
  <Chip size="sm" variant="flat" className="font-mono">
    {code}
  </Chip>
);

export function RoutingTablePanel() {
  return (
    <SectionCard Icon={Route} title="任务路由偏好(只读)" description="ADR-012 业务规则 · 改路由请提 RFC,不是 UI 一键改" noPadding>
      <table className="w-full text-sm" aria-label="任务路由偏好">
        <thead>
          <tr className="border-b border-divider text-left text-xs text-default-500">
            <th className="px-4 py-2 font-medium">市场 / 平台</th>
            <th className="px-4 py-2 font-medium">主区</th>
            <th className="px-4 py-2 font-medium">兜底区</th>
          </tr>
        </thead>
        <tbody>
          {MARKET_ROUTES.map(({ market, site, primary, fallback }) => (
            <tr key={market} className="border-b border-divider last:border-b-0">
              <td className="px-4 py-2 font-medium text-foreground">
                {market}
                {site ? <span className="ml-1 font-normal text-default-500">({site})</span> : null}
              </td>
              <td className="px-4 py-2">
                <RegionChip code={primary} />
              </td>
              <td className="px-4 py-2">{fallback ? <RegionChip code={fallback} /> : "—"}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </SectionCard>
  );
}
