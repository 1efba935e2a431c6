import { Button, Popover, PopoverContent, PopoverTrigger } from "@heroui/react";
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";

interface ConfirmPopoverProps {
  /** The trigger's accessible name (and tooltip text). */
  label: string;
  trigger: ReactNode;
  triggerColor?: "default" | "primary" | "success" | "warning" | "danger";
  title: ReactNode;
  children: ReactNode;
  confirmLabel: string;
  confirmColor?: "primary" | "success" | "warning" | "danger";
  /** Runs the action; the popover stays open and busy until it settles and closes on success. */
  onConfirm: () => Promise<unknown>;
}

/**
 * A small icon action that asks once before it acts. The popover is there only while it is
 * open: a table draws one of these per row, and a closed popover costs as much as the row.
 */
export function ConfirmPopover({
  label,
  trigger,
  triggerColor = "default",
  title,
  children,
  confirmLabel,
  confirmColor = "danger",
  onConfirm,
}: ConfirmPopoverProps) {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const wasOpen = useRef(false);
  // Opening and closing draw the trigger anew; a close that leaves the focus nowhere gives it back.
  useLayoutEffect(() => {
    if (wasOpen.current && !open && (document.activeElement === null || document.activeElement === document.body)) triggerRef.current?.focus();
    wasOpen.current = open;
  }, [open]);
  const confirm = async () => {
    setBusy(true);
    try {
      await onConfirm();
      setOpen(false);
    } catch {
      // The action reports its own failure; the popover stays for another try.
    } finally {
      setBusy(false);
    }
  };
  const button = (
    <Button
      ref={triggerRef}
      isIconOnly
      size="sm"
      variant="light"
      color={triggerColor}
      aria-label={label}
      title={label}
      isLoading={busy}
      onPress={open ? undefined : () => setOpen(true)}
    >
      {trigger}
    </Button>
  );
  if (!open) return button;
  return (
    <Popover placement="left" isOpen onOpenChange={(next) => !busy && setOpen(next)} showArrow>
      <PopoverTrigger>{button}</PopoverTrigger>
      <PopoverContent className="max-w-xs items-start gap-2 p-3">
        <p className="text-sm font-medium text-foreground">{title}</p>
        <div className="text-xs text-default-600">{children}</div>
        <div className="flex w-full justify-end gap-2 pt-1">
          <Button size="sm" variant="light" onPress={() => setOpen(false)} isDisabled={busy}>
            取消
          </Button>
          <Button size="sm" color={confirmColor} onPress={() => void confirm()} isLoading={busy}>
            {confirmLabel}
          </Button>
        </div>
      </PopoverContent>
    </Popover>
  );
}
