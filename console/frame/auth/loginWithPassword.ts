import { getProductId } from "../app/productId";
import { postAuth, readJsonOrNull } from "./authRequest";
import { DEV_SIGN_IN_DELAY_MS, devPlaceholderTokens, isDevAuthEnabled } from "./devSwitch";
import { assertProductScopes } from "./productScopes";
import { bumpSessionGeneration, sessionGeneration } from "./sessionGeneration";
import { SESSION_CHANGED } from "./shellGuard";
import { tokensFromResponse, type AuthTokens, type TokenResponse } from "./tokens";

export interface PasswordCredentials {
  companyName: string;
  username: string;
  password: string;
}

export const LOGIN_REFUSED = "登录失败，请检查公司名称、用户名和密码";

// Too many failed attempts: the server says when to try again, in seconds.
function refusalText(response: Response): string {
  const seconds = Number(response.headers.get("Retry-After"));
  return response.status === 429 && Number.isFinite(seconds) && seconds > 0 ? `登录尝试过于频繁，请 ${Math.ceil(seconds)} 秒后再试` : LOGIN_REFUSED;
}

/** Signs in with a password; the caller commits the returned set. */
export async function loginWithPassword(credentials: PasswordCredentials, base?: string): Promise<AuthTokens> {
  const generation = bumpSessionGeneration();
  if (isDevAuthEnabled()) {
    await new Promise((resolve) => setTimeout(resolve, DEV_SIGN_IN_DELAY_MS));
    if (generation !== sessionGeneration()) throw new Error(SESSION_CHANGED);
    return devPlaceholderTokens();
  }
  const productId = getProductId();
  const response = await postAuth("/auth/headless-login", { ...credentials, productId }, base);
  const body = await readJsonOrNull<TokenResponse>(response);
  if (!response.ok) {
    throw new Error(body && typeof body.message === "string" && body.message ? body.message : refusalText(response));
  }
  if (generation !== sessionGeneration()) throw new Error(SESSION_CHANGED);
  assertProductScopes(Array.isArray(body?.scopes) ? body.scopes : [], productId);
  return tokensFromResponse(body ?? {});
}
