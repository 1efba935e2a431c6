import { authorizedFetch } from "./authorizedFetch";
import { answerError } from "./clusterRequest";

/** An answer's body as bytes, to decode elsewhere; a failed status rejects like every cluster request does. */
export async function fetchAnswerBody(path: string, signal: AbortSignal | undefined): Promise<ArrayBuffer> {
  const response = await authorizedFetch(path, { signal, headers: { "Content-Type": "application/json" } });
  if (!response.ok) throw await answerError(response, path);
  return response.arrayBuffer();
}
