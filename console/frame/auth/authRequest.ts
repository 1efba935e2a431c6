import { sessionApiBase } from "../api/apiBase";

/** A sign-in family request: JSON body, cookies included, no bearer token. */
export function postAuth(path: string, body?: object, base?: string): Promise<Response> {
  return fetch(`${sessionApiBase(base)}${path}`, {
    method: "POST",
    credentials: "include",
    headers: { "Content-Type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
}

export async function readJsonOrNull<T>(response: Response): Promise<T | null> {
  try {
    return (await response.json()) as T;
  } catch {
    return null;
  }
}
