import type { AutoscaleConfig } from "../api/types";

/** The outcome of checking one scaling form. */
export interface FormCheck<Field extends string> {
  /** Invalid fields; an empty text marks a field without a message of its own. */
  errors: Partial<Record<Field, string>>;
  /** The fields its save button sends, or null while a field is invalid. */
  patch: AutoscaleConfig | null;
}
