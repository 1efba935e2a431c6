import { Construction } from "lucide-react";
import { useTranslation } from "react-i18next";
import { EmptyState } from "../ui/EmptyState";
import { PageHeader } from "../ui/PageHeader";

/** The page of an area that this console does not offer yet. */
export function UnavailablePage({ titleKey }: { titleKey: string }) {
  const { t } = useTranslation("nav");
  const title = t(titleKey, { defaultValue: titleKey });
  return (
    <>
      <PageHeader icon={<Construction />} title={title} />
      <EmptyState Icon={Construction} title="此功能暂未开放" description={`「${title}」在当前控制台中尚不可用。`} />
    </>
  );
}
