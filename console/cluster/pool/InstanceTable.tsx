import { Chip } from "@heroui/react";
import { Trash2 } from "lucide-react";
import type { Tone } from "../../frame/ui";
import type { BrowserInstance } from "../api/types";
import { ConfirmPopover } from "../components/ConfirmPopover";
import { InstanceProgressCell } from "./InstanceProgressCell";

const INSTANCE_TONES: Record<string, Tone> = { ready: "success", busy: "warning", crashed: "danger" };
const instanceTone = (status: string): Tone => (Object.hasOwn(INSTANCE_TONES, status) ? INSTANCE_TONES[status]! : "default");

const COLUMNS = ["实例", "状态", "网络链路 / 出口 IP", "当前任务进度", "完成 / 失败", "重启次数"];

interface InstanceTableProps {
  instances: readonly BrowserInstance[];
  onDestroy: (port: number) => Promise<unknown>;
}

export function InstanceTable({ instances, onDestroy }: InstanceTableProps) {
  return (
    <div className="overflow-x-auto">
      <table className="w-full min-w-[760px] text-sm" aria-label="实例">
        <thead>
          <tr className="border-b border-divider text-left text-xs text-default-500">
            {COLUMNS.map((c) => (
              <th key={c} className="px-3 py-1.5 font-normal">
                {c}
              </th>
            ))}
            <th className="w-10 px-3 py-1.5">
              <span className="sr-only">操作</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {instances.map((instance) => (
            <tr key={instance.port} data-port={instance.port} data-status={instance.status} className="border-b border-divider align-top last:border-b-0">
              <td className="whitespace-nowrap px-3 py-2">
                <div className="font-mono text-xs">:{instance.port}</div>
                {instance.pid != null ? <div className="font-mono text-[11px] text-default-400">pid {instance.pid}</div> : null}
              </td>
              <td className="px-3 py-2">
                <Chip size="sm" variant="flat" color={instanceTone(instance.status)}>
                  {instance.status}
                </Chip>
              </td>
              {/* Egress belongs to the proxy subsystem, which reports nothing here yet. */}
              <td className="px-3 py-2 text-xs text-default-400">—</td>
              <td className="px-3 py-2">
                <InstanceProgressCell progress={instance.progress} />
              </td>
              <td className="whitespace-nowrap px-3 py-2 text-xs tabular-nums">
                <span className="text-success">{instance.tasksCompleted}</span>
                {" / "}
                <span className="text-danger">{instance.tasksFailed}</span>
              </td>
              <td className="px-3 py-2 text-xs tabular-nums">{instance.restarts}</td>
              <td className="px-3 py-2 text-right">
                <ConfirmPopover
                  label={`销毁实例 :${instance.port}`}
                  trigger={<Trash2 className="size-4" />}
                  triggerColor="danger"
                  title={`销毁实例 :${instance.port}?`}
                  confirmLabel="确认销毁"
                  onConfirm={() => onDestroy(instance.port)}
                >
                  {instance.status === "busy" ? (
                    <span className="text-warning">⚠ 该实例正在执行任务,销毁将中断当前任务(任务会进重试队列)。</span>
                  ) : (
                    "节点会自动重建一个干净实例补位。"
                  )}
                </ConfirmPopover>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
