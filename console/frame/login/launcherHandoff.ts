import { getProductId } from "../app/productId";
import { postAuth, readJsonOrNull } from "../auth/authRequest";
import { assertProductScopes } from "../auth/productScopes";
import { bumpSessionGeneration, sessionGeneration } from "../auth/sessionGeneration";
import { readShellGuard } from "../auth/shellGuard";
import { storeTokens, writeShellSession } from "../auth/sessionStore";
import { endServerSignIn } from "../auth/endServerSignIn";
import { deriveUserKey, type AuthTokens, type TokenResponse } from "../auth/tokens";
import { launcherTicketQuestion, type SignInQuestion } from "./signInQuestions";
import { ssoCompanyName, ssoDisplayName } from "./ssoDisplayName";

/**
 * Exchanges a launcher ticket for a session; resolves with whether a session was taken.
 * Tokens of another identity than the stored one, or any tokens while the shared store has
 * never held a session, are taken only when `confirm` (the operator) agrees.
 */
export async function exchangeLauncherTicket(ticket: string, confirm?: (question: SignInQuestion) => Promise<boolean>): Promise<boolean> {
  try {
    const generation = bumpSessionGeneration();
    let guard;
    try {
      guard = await readShellGuard(true);
    } catch {
      return false;
    }
    if (generation !== sessionGeneration()) return false;

    const productId = getProductId();
    const response = await postAuth("/auth/launcher-handoff", { ticket, productId });
    if (!response.ok) return false;
    const body = await readJsonOrNull<TokenResponse>(response);
    if (generation !== sessionGeneration() || !body) return false;

    const expiresAt = body.expires_at ?? Date.now() + Number(body.expires_in) * 1000;
    if (!body.access_token || !body.refresh_token || !body.org_id) return false;
    if (typeof expiresAt !== "number" || !Number.isFinite(expiresAt) || expiresAt <= Date.now()) return false;

    const tokens: AuthTokens = {
      accessToken: body.access_token,
      refreshToken: body.refresh_token,
      idToken: body.id_token || "",
      expiresAt,
      orgId: body.org_id,
      scopes: Array.isArray(body.scopes) ? body.scopes : [],
    };
    assertProductScopes(tokens.scopes, productId);
    // Anyone can open a ticket link: a handoff replaces another identity's session in the
    // shared store, or signs a store that never held one in (and every local tool with it),
    // only on the operator's word.
    const replacing = Boolean(guard?.userKey) && guard?.userKey !== deriveUserKey(tokens.accessToken, tokens.orgId);
    if (replacing || !guard?.userKey) {
      const who = { email: ssoDisplayName(body), company: ssoCompanyName(body) };
      if (!confirm || !(await confirm(launcherTicketQuestion(who, replacing)))) {
        void endServerSignIn(tokens.accessToken, tokens.refreshToken);
        return false;
      }
      if (generation !== sessionGeneration()) return false;
    }

    await writeShellSession(tokens, guard);
    if (generation !== sessionGeneration()) return false;
    storeTokens(tokens, undefined, false);
    return true;
  } catch {
    return false;
  }
}
