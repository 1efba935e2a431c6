import { sessionApiBase } from "../api/apiBase";

/**
 * Ends on the server the sign-in these tokens belong to: the bearer token names it, and so
 * does the refresh token in the body, so that it ends also where the sign-in cookie is not
 * sent (another origin, the desktop program). Failures are ignored: the caller has let go of
 * the tokens already.
 */
export async function endServerSignIn(accessToken: string | null, refreshToken: string | null, base?: string): Promise<void> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (accessToken) headers["Authorization"] = `Bearer ${accessToken}`;
  try {
    await fetch(`${sessionApiBase(base)}/auth/logout`, {
      method: "POST",
      credentials: "include",
      headers,
      body: JSON.stringify(refreshToken ? { refreshToken } : {}),
    });
  } catch {
    // The server forgets the sign-in on its own in time.
  }
}
