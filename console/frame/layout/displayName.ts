import type { TokenClaims } from "../auth/tokens";

export function displayNameFromClaims(claims: TokenClaims | null): string {
  const username = typeof claims?.["username"] === "string" ? claims["username"].trim() : "";
  if (username) return username;
  const email = typeof claims?.["email"] === "string" ? claims["email"] : "";
  const local = email.split("@")[0] ?? "";
  return local || "用户";
}
