import { Button, Input, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader } from "@heroui/react";
import type { ReactNode } from "react";
import { digitsOnly, sizeHint } from "./binaryFormat";
import { DIGEST_MALFORMED, digestProblem } from "./binaryForms";

interface BinaryFormDialogProps {
  isOpen: boolean;
  title: ReactNode;
  submitLabel: string;
  busy: boolean;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}

/** The frame both binary forms share: title, fields, and cancel beside the busy submit button. */
export function BinaryFormDialog({ isOpen, title, submitLabel, busy, onSubmit, onClose, children }: BinaryFormDialogProps) {
  return (
    <Modal isOpen={isOpen} onClose={onClose} size="2xl">
      <ModalContent>
        <ModalHeader>{title}</ModalHeader>
        <ModalBody>{children}</ModalBody>
        <ModalFooter>
          <Button variant="flat" onPress={onClose}>
            取消
          </Button>
          <Button color="primary" isLoading={busy} onPress={onSubmit}>
            {submitLabel}
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}

interface SizeBytesInputProps {
  value: string;
  onValueChange: (value: string) => void;
  /** Shown while the field holds no size to read back. */
  idleDescription?: string;
}

/** The optional size in bytes: digits only, read back in MB/GB beneath once there is one. */
export function SizeBytesInput({ value, onValueChange, idleDescription }: SizeBytesInputProps) {
  return (
    <Input
      variant="bordered"
      label="Size (bytes,可选)"
      placeholder="481306838"
      inputMode="numeric"
      description={sizeHint(value) ?? idleDescription}
      value={value}
      onValueChange={(typed) => onValueChange(digitsOnly(typed))}
    />
  );
}

interface Sha256InputProps {
  value: string;
  onValueChange: (value: string) => void;
}

/** The digest every release carries; a typed one that is not 64 hex digits is marked at once. */
export function Sha256Input({ value, onValueChange }: Sha256InputProps) {
  const malformed = value.trim() !== "" && digestProblem(value) === DIGEST_MALFORMED;
  return (
    <Input
      variant="bordered"
      label="SHA-256"
      isRequired
      placeholder="64-char hex"
      description="必填:节点下载后按此校验,不符即丢弃"
      isInvalid={malformed}
      errorMessage={malformed ? DIGEST_MALFORMED : undefined}
      value={value}
      onValueChange={onValueChange}
    />
  );
}
