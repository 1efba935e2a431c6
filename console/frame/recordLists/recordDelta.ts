import { replaceEqualDeep } from "@tanstack/react-query";
import { shareRecordsById } from "../ui/shareRecordsById";

// A list route's answers turned into what the page keeps, in two halves: the decoding (parse,
// and compare each record with the previous answer's by id) runs in a worker where there is
// one, so that a refresh of thousands of records costs the page's thread only what changed;
// the applying runs in the page.

/** Where an answer keeps its records: the answer itself, or one of its fields. */
export interface RecordListShape {
  /** The field holding the record array; null when the answer is the array. */
  field: string | null;
  /** The field naming a record. */
  idKey: string;
}

type Row = Record<string, unknown>;

export interface FieldPatch {
  key: string;
  at: Int32Array;
  values: unknown[];
}
type Scalar = string | number | boolean | null | undefined;

/** What changed in a list since the answer numbered `base` (all of it when `full`). */
export interface RecordDelta {
  seq: number;
  full: boolean;
  /** The ids in the answer's order; null when the order is the base's. */
  order: string[] | null;
  /** The places in the answer of records that are new or changed in a nested value. */
  changedAt: Int32Array;
  /**
   * Those records as one JSON array, in the same order: the page reads a text faster than it
   * receives the same records as objects from the worker.
   */
  changedText: string;
  /**
   * Changes to records whose changes are all plain values (text, number, yes/no), a column per
   * field: the places of the records, and the field's new values there (undefined for a field
   * that went away). A refresh moves the same one or two fields of most records; columns cross
   * to the page quicker than a change object per record.
   */
  patches: FieldPatch[];
}

const isScalar = (value: unknown): value is Scalar => value === null || typeof value !== "object";

/** The records of an answer, read as `shape` says; anything else reads as no records. */
export function recordsOf(answer: unknown, shape: RecordListShape): Row[] {
  const list = shape.field === null ? answer : (answer as Row | null)?.[shape.field];
  return Array.isArray(list) ? (list as Row[]) : [];
}

/** A record as last answered, with the JSON text of each of its nested values (objects, lists). */
interface Seen {
  record: Row;
  nested: Map<string, string>;
}

function seenOf(record: Row): Seen {
  const nested = new Map<string, string>();
  for (const key in record) {
    const value = record[key];
    if (!isScalar(value)) nested.set(key, JSON.stringify(value));
  }
  return { record, nested };
}

/**
 * The fields of `next` that differ from `before`, as name and value, or null when a nested value
 * differs. Texts are made of nested values only: most of a refresh's records differ from the
 * last answer in a plain value or not at all.
 */
function scalarChanges(before: Seen, next: Seen): unknown[] | null {
  const changes: unknown[] = [];
  for (const key of new Set([...Object.keys(before.record), ...Object.keys(next.record)])) {
    const was = before.record[key];
    const now = next.record[key];
    if (isScalar(was) && isScalar(now)) {
      if (was !== now) changes.push(key, now);
    } else if (before.nested.get(key) !== next.nested.get(key)) {
      return null;
    }
  }
  return changes;
}

// Answers are numbered across every list, so that no list's number can be taken for another's.
let answers = 0;

/** Decodes one list's answers one after another, each compared with the one before. */
export class RecordDiffer {
  private last: { seq: number; order: string[]; seen: Map<string, Seen> } | undefined;

  constructor(private readonly shape: RecordListShape) {}

  /** `base` is the number of the answer the page holds; any other makes a full delta. */
  decode(text: string, base: number | null): RecordDelta {
    const records = recordsOf(JSON.parse(text), this.shape);
    const order = records.map((record) => String(record[this.shape.idKey]));
    // Records are paired by id: an answer naming one id twice is sent whole.
    const pairable = new Set(order).size === order.length;
    const previous = pairable && this.last !== undefined && this.last.seq === base ? this.last : undefined;
    const seen = new Map<string, Seen>();
    const changedAt: number[] = [];
    const changedTexts: string[] = [];
    const columns = new Map<string, { at: number[]; values: unknown[] }>();
    records.forEach((record, index) => {
      const now = seenOf(record);
      const earlier = previous?.seen.get(order[index]!);
      seen.set(order[index]!, now);
      const changes = earlier === undefined ? null : scalarChanges(earlier, now);
      if (changes === null) {
        changedAt.push(index);
        changedTexts.push(JSON.stringify(record));
      } else {
        for (let at = 0; at < changes.length; at += 2) {
          const key = changes[at] as string;
          let column = columns.get(key);
          if (!column) columns.set(key, (column = { at: [], values: [] }));
          column.at.push(index);
          column.values.push(changes[at + 1]);
        }
      }
    });
    answers += 1;
    this.last = { seq: answers, order, seen };
    const sameOrder = previous !== undefined && previous.order.length === order.length && previous.order.every((id, i) => id === order[i]);
    return {
      seq: answers,
      full: previous === undefined,
      order: sameOrder ? null : order,
      changedAt: Int32Array.from(changedAt),
      changedText: `[${changedTexts.join(",")}]`,
      patches: [...columns].map(([key, column]) => ({ key, at: Int32Array.from(column.at), values: column.values })),
    };
  }
}

/**
 * The list after a delta: unchanged records stay the objects they were, and so do the unchanged
 * nested values of changed ones. `previous` must be the list the delta was taken against (a
 * full delta needs none; given one, its records are paired with the answer's by id).
 */
export function applyRecordDelta<T>(previous: readonly T[] | undefined, delta: RecordDelta, shape: RecordListShape): T[] {
  const changed = JSON.parse(delta.changedText) as Row[];
  if (delta.full || !previous) {
    const next = changed as T[];
    return previous ? shareRecordsById(previous, next, (record) => String((record as Row)[shape.idKey])) : next;
  }
  let list: Row[];
  if (delta.order) {
    const byId = new Map((previous as readonly Row[]).map((record) => [String(record[shape.idKey]), record]));
    list = delta.order.map((id) => byId.get(id)!);
  } else if (changed.length > 0 || delta.patches.length > 0) {
    list = (previous as readonly Row[]).slice();
  } else {
    return previous as T[];
  }
  changed.forEach((record, i) => {
    const index = delta.changedAt[i]!;
    list[index] = list[index] ? replaceEqualDeep(list[index], record) : record;
  });
  const copies = new Map<number, Row>();
  for (const { key, at, values } of delta.patches) {
    at.forEach((index, i) => {
      let record = copies.get(index);
      if (!record) {
        record = { ...list[index]! };
        copies.set(index, record);
        list[index] = record;
      }
      if (values[i] === undefined) delete record[key];
      else record[key] = values[i];
    });
  }
  return list as T[];
}
