import { Button, Spinner } from "@heroui/react";
import { Cpu, Plus, RefreshCw } from "lucide-react";
import { PageHeader } from "../../frame/ui";
import { BinaryKindCard } from "./BinaryKindCard";
import { binaryKinds } from "./binaryTables";
import { EditBinaryDialog } from "./EditBinaryDialog";
import { HistoryDrawer } from "./HistoryDrawer";
import { openExternal } from "./openExternal";
import { PublishBinaryDialog } from "./PublishBinaryDialog";
import { useBrowserBinaries } from "./useBrowserBinaries";

const code = "rounded bg-default-100 px-1 font-mono text-[11px]";

function UploadSteps() {
  return (
    <section className="mb-4 rounded-xl border border-divider bg-default-50 px-4 py-3 text-xs text-default-500">
      <h2 className="mb-1 font-medium text-default-600">📋 运维上传新二进制 SOP</h2>
      <ol className="list-decimal space-y-0.5 pl-5">
        <li>
          SCP zip 到 <code className={code}>tarvel-core/static/browser-binaries/</code>,命名约定:
          <code className={code}>{"<kind>-<platform>-<version>.zip"}</code>
        </li>
        <li>
          在 tarvel-core 项目根目录运行 <code className={code}>npm run seed:browser-binaries</code>
        </li>
        <li>或手动来此页「上传新版本」按钮 + 表单填写</li>
        <li>客户端下次启动时拉 manifest 自动获得新版本,按 version 触发下载</li>
      </ol>
    </section>
  );
}

export default function PlatformBrowserBinariesPage() {
  const { entries, loading, reload, edit, publish, history } = useBrowserBinaries();
  return (
    <div>
      <PageHeader
        icon={<Cpu />}
        eyebrow="平台管理"
        title="浏览器二进制管理"
        description="Tarvel Browser / Tarvel Slate / Lightpanda 三种内核 × 4 平台 · 下载 URL / SHA-256 / 历史版本回滚"
        actions={
          <>
            <Button
              size="sm"
              variant="flat"
              startContent={loading ? null : <RefreshCw className="size-4" />}
              isLoading={loading}
              onPress={() => void reload()}
            >
              刷新
            </Button>
            <Button size="sm" color="primary" startContent={<Plus className="size-4" />} onPress={publish.open}>
              上传新版本
            </Button>
          </>
        }
      />
      <UploadSteps />
      {loading ? (
        <div className="flex justify-center py-12">
          <Spinner aria-label="加载中" />
        </div>
      ) : (
        <div className="space-y-4">
          {binaryKinds.map((kind) => (
            <BinaryKindCard
              key={kind.key}
              kind={kind}
              entries={entries.filter((e) => e.kind === kind.key)}
              onOpen={(url) => void openExternal(url)}
              onEdit={edit.open}
              onHistory={history.open}
              onPublish={publish.openFor}
            />
          ))}
        </div>
      )}
      <EditBinaryDialog
        entry={edit.entry}
        form={edit.form}
        saving={edit.saving}
        onChange={edit.change}
        onSave={edit.save}
        onClose={edit.close}
      />
      <PublishBinaryDialog
        isOpen={publish.isOpen}
        form={publish.form}
        publishing={publish.publishing}
        onChange={publish.change}
        onPublish={publish.submit}
        onClose={publish.close}
      />
      <HistoryDrawer
        target={history.target}
        isOpen={history.isOpen}
        loading={history.loading}
        entries={history.entries}
        onRollback={history.rollback}
        onClose={history.close}
      />
    </div>
  );
}
