import { decodeTokenClaims, type TokenResponse } from "../auth/tokens";

const claimText = (token: string | undefined, claim: string) => {
  const value = decodeTokenClaims(token)?.[claim];
  return typeof value === "string" ? value.trim() : "";
};

/** The name shown for an SSO sign-in: the e-mail, or the account the tokens were issued to when the provider gave none. */
export function ssoDisplayName(body: TokenResponse): string {
  return (
    body.email?.trim() ||
    claimText(body.access_token, "username") ||
    claimText(body.id_token, "preferred_username") ||
    claimText(body.id_token, "email")
  );
}

/** The company a sign-in belongs to, as the server names it. */
export function ssoCompanyName(body: TokenResponse): string {
  return body.company_name?.trim() || body.enterprise_id || body.org_id || "";
}
