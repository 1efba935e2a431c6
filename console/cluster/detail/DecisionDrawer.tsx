import { Chip, Drawer, DrawerBody, DrawerContent, DrawerHeader, Spinner } from "@heroui/react";
import { useQuery } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { LoadErrorPanel } from "../../frame/api";
import { RecordBoundary, UNREADABLE_RECORD } from "../../frame/ui";
import { CopyLinkButton } from "../../frame/viewLinks/CopyLinkButton";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { DecisionCandidate, DispatchDecision } from "../api/types";
import { formatAbsoluteTime } from "../format/time";
import { affinityText, pickReasonTone, weightsText } from "./decisionFormat";

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="rounded-lg border border-divider bg-content2 px-3 py-2">
      <div className="text-[11px] text-default-500">{label}</div>
      <div className="text-sm">{children}</div>
    </div>
  );
}

function CandidateRow({ candidate: c }: { candidate: DecisionCandidate }) {
  return (
    <tr data-picked={c.picked} className={`border-b border-divider ${c.picked ? "bg-success/10" : ""}`}>
      <td className="px-2 py-1 font-mono">
        {c.picked ? <span className="mr-1 text-success">●</span> : null}
        {c.node_id.slice(0, 12)}
      </td>
      <td className="px-2 py-1 font-mono">{c.score.toFixed(3)}</td>
      <td className="px-2 py-1 font-mono">{c.factors.load.toFixed(2)}</td>
      <td className="px-2 py-1 font-mono">{c.factors.success.toFixed(2)}</td>
      <td className="px-2 py-1 font-mono">{c.factors.latency.toFixed(2)}</td>
      <td className="px-2 py-1 font-mono">{c.factors.risk.toFixed(2)}</td>
      <td className="px-2 py-1 font-mono">{affinityText(c.factors.affinity)}</td>
    </tr>
  );
}

function CandidateTable({ decision }: { decision: DispatchDecision }) {
  return (
    <table className="w-full text-xs tabular-nums">
      <thead className="text-default-500">
        <tr className="border-b border-divider text-left">
          {["节点", "得分", "load", "succ", "lat", "risk", "aff"].map((h) => (
            <th key={h} className="px-2 py-1 font-normal">
              {h}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {decision.candidates.map((c, index) => (
          <RecordBoundary
            key={typeof c.node_id === "string" ? c.node_id : index}
            record={c}
            fallback={
              <tr className="border-b border-divider">
                <td colSpan={7} className="px-2 py-1 text-danger">
                  {UNREADABLE_RECORD}
                </td>
              </tr>
            }
          >
            <CandidateRow candidate={c} />
          </RecordBoundary>
        ))}
      </tbody>
    </table>
  );
}

function DecisionView({ decisions }: { decisions: DispatchDecision[] }) {
  const [latest, ...older] = decisions;
  if (!latest) {
    return <p className="text-sm text-default-500">无决策记录(任务可能未经新调度器,或已老于 14 天归档)</p>;
  }
  return (
    <div className="space-y-4">
      <div className="grid grid-cols-3 gap-2">
        <Fact label="选中节点">
          <span className="font-mono">{latest.pickedNodeId || "(未选中)"}</span>
        </Fact>
        <Fact label="原因">
          <Chip size="sm" variant="flat" color={pickReasonTone(latest.pickReason)}>
            {latest.pickReason}
          </Chip>
        </Fact>
        <Fact label="决策时间">{formatAbsoluteTime(latest.decidedAt)}</Fact>
      </div>
      <section>
        <h4 className="mb-1 text-sm font-medium">{`候选节点(共 ${latest.candidates.length})`}</h4>
        <CandidateTable decision={latest} />
      </section>
      <section>
        <h4 className="mb-1 text-sm font-medium">权重快照(决策时点)</h4>
        <p className="font-mono text-xs text-default-600">{weightsText(latest.weightsSnapshot)}</p>
      </section>
      {older.length > 0 ? (
        <section>
          <h4 className="mb-1 text-sm font-medium">{`历史决策(${decisions.length} 次重派)`}</h4>
          <ul className="space-y-0.5 font-mono text-xs text-default-600">
            {older.map((d) => (
              <li key={d.id}>{`${formatAbsoluteTime(d.decidedAt)} → ${d.pickedNodeId || "(rejected)"} · ${d.pickReason}`}</li>
            ))}
          </ul>
        </section>
      ) : null}
    </div>
  );
}

function DecisionContent({ buyerTaskId }: { buyerTaskId: string }) {
  const decisions = useQuery({
    queryKey: clusterKeys.decision(buyerTaskId),
    queryFn: ({ signal }) => clusterApi.getTaskDecisions(buyerTaskId, { signal }),
  });
  if (decisions.isPending) {
    return (
      <div className="flex items-center gap-2 text-sm text-default-500">
        <Spinner size="sm" /> 加载决策中…
      </div>
    );
  }
  if (decisions.isError) {
    return <LoadErrorPanel error={decisions.error} onRetry={() => void decisions.refetch()} />;
  }
  return <DecisionView decisions={decisions.data.decisions ?? []} />;
}

interface DecisionDrawerProps {
  buyerTaskId: string | null;
  onClose: () => void;
}

/** Why the scheduler gave a business task to its node. Its request runs only while it is open. */
export function DecisionDrawer({ buyerTaskId, onClose }: DecisionDrawerProps) {
  return (
    <Drawer isOpen={buyerTaskId !== null} onOpenChange={(open) => !open && onClose()} placement="right" size="2xl">
      <DrawerContent>
        <DrawerHeader className="flex items-start justify-between gap-2 border-b border-divider pr-12">
          <span className="flex flex-col gap-0.5">
            <span>为什么是这个节点?</span>
            <span className="font-mono text-xs font-normal text-default-500">{buyerTaskId}</span>
          </span>
          <CopyLinkButton />
        </DrawerHeader>
        <DrawerBody className="py-4">{buyerTaskId ? <DecisionContent buyerTaskId={buyerTaskId} /> : null}</DrawerBody>
      </DrawerContent>
    </Drawer>
  );
}
