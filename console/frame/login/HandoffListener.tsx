import { useEffect } from "react";
import { useNavigate } from "react-router";
import { invoke, isShellAvailable, listen } from "../shell/shellBridge";
import { exchangeLauncherTicket } from "./launcherHandoff";
import { useReplaceSessionQuestion } from "./ReplaceSessionQuestion";

const asEntries = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string" && entry.length > 0) : [];

function listenQuietly(event: string, handler: (payload: unknown) => void): () => void {
  try {
    return listen(event, handler);
  } catch {
    return () => undefined;
  }
}

/** Takes launcher tickets and SSO results that the desktop program received. */
export function HandoffListener() {
  const navigate = useNavigate();
  const { ask: askReplace, dialog: replaceQuestion } = useReplaceSessionQuestion();

  useEffect(() => {
    if (!isShellAvailable()) return;
    let mounted = true;

    const handleTicket = async (ticket: unknown) => {
      if (typeof ticket !== "string" || !ticket || !mounted) return;
      if ((await exchangeLauncherTicket(ticket, askReplace)) && mounted) navigate("/", { replace: true });
    };

    void invoke("take_pending_launcher_handoffs")
      .then(async (tickets) => {
        for (const ticket of asEntries(tickets)) await handleTicket(ticket);
      })
      .catch(() => undefined);
    const stopHandoffs = listenQuietly("launcher-handoff", (payload) => void handleTicket(payload));

    void invoke("take_pending_sso_results")
      .then((results) => {
        for (const query of asEntries(results)) if (mounted) navigate(`/sso/result?${query}`);
      })
      .catch(() => undefined);
    const stopSso = listenQuietly("sso-result", (payload) => {
      if (!mounted) return;
      navigate(typeof payload === "string" && payload ? `/sso/result?${payload}` : "/sso/result");
    });

    return () => {
      mounted = false;
      stopHandoffs();
      stopSso();
    };
  }, [navigate, askReplace]);

  return replaceQuestion;
}
