import { useEffect, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { inAppPath } from "../addresses/addressRules";
import { pageNavigator } from "../app/pageNavigation";
import { commitSession } from "../auth/commitSession";
import { readStoredTokens } from "../auth/sessionStore";
import { pendingShellWrite } from "../auth/shellCommands";
import { useReplaceSessionQuestion } from "./ReplaceSessionQuestion";
import { SSO_PROCESSING, SsoResultFrame, ssoResultColours, usePrefersDark } from "./SsoResultFrame";
import { endServerSignIn } from "../auth/endServerSignIn";
import { ssoResultQuestion } from "./signInQuestions";
import { ssoCompanyName, ssoDisplayName } from "./ssoDisplayName";
import { exchangeSsoTicket } from "./ssoExchange";
import { isSuccessReason, SSO_FAILED, ssoReasonText } from "./ssoProviders";
import { acceptSsoResult, isRequestedSsoResult } from "./ssoStart";

type ScreenState = { kind: "processing" } | { kind: "error"; text: string } | { kind: "success"; text: string | null };

const PAGE_LOAD_DELAY_MS = 50;

export function SsoResultScreen() {
  const { search } = useLocation();
  const params = new URLSearchParams(search);
  const ok = params.get("ok") === "1";
  const reason = params.get("reason") ?? "";
  const ticket = params.get("ticket") ?? "";
  const email = params.get("email") ?? "";
  const nonce = params.get("state") ?? "";
  const returnTo = inAppPath(params.get("returnTo"));
  const [state, setState] = useState<ScreenState>({ kind: "processing" });
  const dark = usePrefersDark();
  const navigate = useNavigate();
  const { ask: askQuestion, dialog: question } = useReplaceSessionQuestion();

  useEffect(() => {
    let open = true;
    if (ok && !ticket && isSuccessReason(reason)) {
      setState({ kind: "success", text: ssoReasonText(reason) });
      return;
    }
    if (!ok || !ticket) {
      setState({ kind: "error", text: ssoReasonText(reason) });
      return;
    }
    setState({ kind: "processing" });
    void (async () => {
      const requested = isRequestedSsoResult(ticket, nonce);
      const outcome = await exchangeSsoTicket(ticket);
      if (!open) return;
      if (!outcome.ok) {
        setState({ kind: "error", text: outcome.error || SSO_FAILED });
        return;
      }
      // A result this window did not ask for may be a stranger's ticket: its tokens are
      // kept nowhere until the operator, told whose sign-in it is, says to take it.
      if (!requested) {
        const who = { email: ssoDisplayName(outcome.response), company: ssoCompanyName(outcome.response) };
        const take = await askQuestion(ssoResultQuestion(who, readStoredTokens() !== null));
        if (!take) {
          void endServerSignIn(outcome.response.access_token ?? null, outcome.response.refresh_token ?? null);
          if (open) navigate("/", { replace: true });
          return;
        }
        if (!open) return;
        acceptSsoResult(ticket);
      }
      const body = outcome.response;
      try {
        await commitSession(
          {
            accessToken: body.access_token ?? "",
            refreshToken: body.refresh_token ?? "",
            idToken: body.id_token ?? "",
            expiresAt: Date.now() + Number(body.expires_in ?? 0) * 1000,
            orgId: body.org_id ?? "",
            scopes: Array.isArray(body.scopes) ? body.scopes : [],
          },
          ssoDisplayName(body),
        );
        await pendingShellWrite();
      } catch (error) {
        // The session was rolled back; say why instead of loading a console that would
        // send the operator straight back to the sign-in screen.
        setState({ kind: "error", text: error instanceof Error && error.message ? error.message : SSO_FAILED });
        return;
      }
      setState({ kind: "success", text: null });
      const target = body.enterprise_id ? "/" : returnTo;
      window.setTimeout(() => pageNavigator.load(target), PAGE_LOAD_DELAY_MS);
    })();
    return () => {
      open = false;
    };
  }, [ok, reason, ticket, nonce, returnTo, askQuestion, navigate]);

  const colours = ssoResultColours(dark);
  const button = {
    marginTop: 20,
    padding: "8px 18px",
    borderRadius: 8,
    border: `1px solid ${colours.muted}`,
    background: "transparent",
    color: colours.text,
    cursor: "pointer",
  } as const;

  return (
    <SsoResultFrame dark={dark} after={question}>
      {/* The outcome line is the screen's heading; the base styles draw it like body text. */}
      {state.kind === "processing" ? <h1>{SSO_PROCESSING}</h1> : null}
      {state.kind === "error" ? (
        <>
          <h1 style={{ color: colours.error }}>{state.text}</h1>
          {email ? <p style={{ color: colours.muted, fontSize: 13 }}>{email}</p> : null}
          <button type="button" style={button} onClick={() => pageNavigator.load("/login")}>
            返回登录
          </button>
        </>
      ) : null}
      {state.kind === "success" && state.text ? (
        <>
          <h1 style={{ color: colours.success }}>{state.text}</h1>
          <button type="button" style={button} onClick={() => pageNavigator.load(returnTo)}>
            返回
          </button>
        </>
      ) : null}
    </SsoResultFrame>
  );
}
