import { CircleCheck, CircleMinus, CircleX, Clock, LoaderCircle } from "lucide-react";

export function StatusIcon({ status, className = "size-4" }: { status: string; className?: string }) {
  switch (status) {
    case "completed":
      return <CircleCheck className={`${className} text-success`} aria-hidden />;
    case "failed":
      return <CircleX className={`${className} text-danger`} aria-hidden />;
    case "running":
    case "dispatched":
      return <LoaderCircle className={`${className} animate-spin text-primary`} aria-hidden />;
    case "cancelled":
      return <CircleMinus className={`${className} text-default-400`} aria-hidden />;
    default:
      return <Clock className={`${className} text-warning`} aria-hidden />;
  }
}
