import { authorizedFetch } from "./authorizedFetch";

/** An answer's body as bytes, to decode elsewhere; a failed status rejects like every cluster request does. */
export async function fetchAnswerBody(path: string, signal: AbortSignal | undefined): Promise<ArrayBuffer> {
  const response = await authorizedFetch(path, { signal, headers: { "Content-Type": "application/json" } });
  if (!response.ok) {
    let body: { message?: unknown } = {};
    try {
      body = ((await response.json()) as { message?: unknown } | null) ?? {};
    } catch {
      // An HTML or empty error page: fall back to the status line below.
    }
    throw new Error(typeof body.message === "string" && body.message ? body.message : `HTTP ${response.status} on ${path}`);
  }
  return response.arrayBuffer();
}
