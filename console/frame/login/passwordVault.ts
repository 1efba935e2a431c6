import { readItem, writeItem } from "../auth/storage";
import { passwordSlot, readLoginHistory, writeLoginHistory } from "./loginHistory";

// Saved passwords are AES-GCM encrypted with a key that lives in session storage only, so a
// saved password can be read back within the same window session and never after it.

const KEY_SLOT = "tarvel_enc_key";
const NONCE_BYTES = 12;

const toBase64 = (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes));
const fromBase64 = (text: string) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

async function existingKey(): Promise<CryptoKey | null> {
  const raw = readItem("session", KEY_SLOT);
  if (!raw) return null;
  return crypto.subtle.importKey("raw", fromBase64(raw), "AES-GCM", false, ["encrypt", "decrypt"]);
}

async function keyForSaving(): Promise<CryptoKey> {
  const key = await existingKey();
  if (key) return key;
  const fresh = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, true, ["encrypt", "decrypt"]);
  writeItem("session", KEY_SLOT, toBase64(new Uint8Array(await crypto.subtle.exportKey("raw", fresh))));
  return fresh;
}

export function hasSavedPassword(company: string, username: string): boolean {
  return passwordSlot(company, username) in readLoginHistory().savedPasswords;
}

export async function savePassword(company: string, username: string, password: string): Promise<void> {
  try {
    const key = await keyForSaving();
    const nonce = crypto.getRandomValues(new Uint8Array(NONCE_BYTES));
    const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: "AES-GCM", iv: nonce }, key, new TextEncoder().encode(password)));
    const packed = new Uint8Array(NONCE_BYTES + sealed.length);
    packed.set(nonce);
    packed.set(sealed, NONCE_BYTES);
    const history = readLoginHistory();
    writeLoginHistory({ ...history, savedPasswords: { ...history.savedPasswords, [passwordSlot(company, username)]: toBase64(packed) } });
  } catch {
    // Saving is a convenience; the sign-in itself already succeeded.
  }
}

/** The saved password, or null when none is saved or this window session cannot read it. */
export async function loadPassword(company: string, username: string): Promise<string | null> {
  try {
    const packed = readLoginHistory().savedPasswords[passwordSlot(company, username)];
    const key = await existingKey();
    if (!packed || !key) return null;
    const bytes = fromBase64(packed);
    const plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv: bytes.slice(0, NONCE_BYTES) }, key, bytes.slice(NONCE_BYTES));
    return new TextDecoder().decode(plain);
  } catch {
    return null;
  }
}

export function deletePassword(company: string, username: string): void {
  const history = readLoginHistory();
  const { [passwordSlot(company, username)]: _removed, ...rest } = history.savedPasswords;
  writeLoginHistory({ ...history, savedPasswords: rest });
}
