import { readItem, removeItem, writeItem } from "../auth/storage";

export const LOGIN_HISTORY_KEY = "tarvel_login_history";
const MAX_COMPANIES = 10;

export interface LoginRecord {
  company: string;
  username: string;
}

export interface LoginHistory {
  records: LoginRecord[];
  savedPasswords: Record<string, string>;
}

// Sign-in stores under the trimmed names, so every look-up trims too (fields keep what was typed).
export const passwordSlot = (company: string, username: string) => `${company.trim()}::${username.trim()}`;

export function readLoginHistory(): LoginHistory {
  try {
    const parsed = JSON.parse(readItem("local", LOGIN_HISTORY_KEY) ?? "null") as Partial<LoginHistory> | null;
    const records = Array.isArray(parsed?.records)
      ? parsed.records.filter((r): r is LoginRecord => typeof r?.company === "string" && typeof r?.username === "string")
      : [];
    const saved = parsed?.savedPasswords;
    const savedPasswords = saved && typeof saved === "object" && !Array.isArray(saved) ? { ...saved } : {};
    return { records, savedPasswords };
  } catch {
    return { records: [], savedPasswords: {} };
  }
}

export function writeLoginHistory(history: LoginHistory): void {
  writeItem("local", LOGIN_HISTORY_KEY, JSON.stringify(history));
}

export function accountFor(company: string): string {
  return readLoginHistory().records.find((record) => record.company === company)?.username ?? "";
}

/** Puts the company first, replacing its older record, keeping the ten most recent. */
export function rememberLogin(company: string, username: string): void {
  const history = readLoginHistory();
  const records = [{ company, username }, ...history.records.filter((record) => record.company !== company)].slice(0, MAX_COMPANIES);
  writeLoginHistory({ ...history, records });
}

/** Forgets a company together with every password saved for it. */
export function forgetCompany(company: string): void {
  const history = readLoginHistory();
  const savedPasswords = Object.fromEntries(
    Object.entries(history.savedPasswords).filter(([slot]) => !slot.startsWith(`${company}::`)),
  );
  writeLoginHistory({ records: history.records.filter((record) => record.company !== company), savedPasswords });
}

export function clearLoginHistory(): void {
  removeItem("local", LOGIN_HISTORY_KEY);
  removeItem("session", "tarvel_enc_key");
}
