import { Input } from "@heroui/react";
import type { ReactNode } from "react";

export interface FormNumberFieldProps {
  label: string;
  value: string;
  onChange: (text: string) => void;
  description?: ReactNode;
  /** Undefined: valid. An empty text marks the field invalid without a message of its own. */
  error?: string | undefined;
  unit?: string;
  prefix?: string;
  placeholder?: string;
}

/** A number typed as text, so that what the operator typed is kept and explained when wrong. */
export function FormNumberField({ label, value, onChange, description, error, unit, prefix, placeholder }: FormNumberFieldProps) {
  return (
    <Input
      label={label}
      labelPlacement="outside"
      variant="bordered"
      inputMode="decimal"
      autoComplete="off"
      value={value}
      onValueChange={onChange}
      placeholder={placeholder ?? " "}
      description={description}
      isInvalid={error !== undefined}
      errorMessage={error || undefined}
      validationBehavior="aria"
      startContent={prefix ? <span className="text-sm text-default-400">{prefix}</span> : undefined}
      endContent={unit ? <span className="whitespace-nowrap text-sm text-default-400">{unit}</span> : undefined}
    />
  );
}
