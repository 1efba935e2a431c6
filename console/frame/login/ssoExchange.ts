import { getProductId } from "../app/productId";
import { postAuth, readJsonOrNull } from "../auth/authRequest";
import { assertProductScopes } from "../auth/productScopes";
import type { TokenResponse } from "../auth/tokens";

export type SsoExchangeOutcome = { ok: true; response: TokenResponse } | { ok: false; error: string };

// One exchange per ticket for the life of the page: the shell may deliver the same result
// twice (live event and pending list) and a ticket must never be spent twice.
const exchanges = new Map<string, Promise<SsoExchangeOutcome>>();

async function exchange(ticket: string): Promise<SsoExchangeOutcome> {
  try {
    const productId = getProductId();
    const response = await postAuth("/auth/sso/exchange", { ticket, productId });
    const body = await readJsonOrNull<TokenResponse>(response);
    if (!response.ok) return { ok: false, error: body?.message || `HTTP ${response.status}` };
    assertProductScopes(Array.isArray(body?.scopes) ? body.scopes : [], productId);
    return { ok: true, response: body ?? {} };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}

export function exchangeSsoTicket(ticket: string): Promise<SsoExchangeOutcome> {
  let running = exchanges.get(ticket);
  if (!running) {
    running = exchange(ticket);
    exchanges.set(ticket, running);
  }
  return running;
}
