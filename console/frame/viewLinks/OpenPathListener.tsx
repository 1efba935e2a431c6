import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { inAppPath } from "../addresses/addressRules";
import { invoke, isShellAvailable, listen } from "../shell/shellBridge";

const lastEntry = (value: unknown): string | undefined =>
  Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string" && entry.length > 0).at(-1) : undefined;

/**
 * Opens the views that open links asked the desktop program for. Mounted only in the signed-in
 * console: links that arrive before sign-in stay queued in the program and open right after it.
 * An announcement is only a cue to take the queue, so a link is opened once even though the
 * program announces it and keeps it queued; of several, the newest wins.
 */
export function OpenPathListener() {
  const navigate = useNavigate();
  // The navigate function changes with the location; the subscription should not.
  const navigateRef = useRef(navigate);
  useEffect(() => {
    navigateRef.current = navigate;
  });

  useEffect(() => {
    if (!isShellAvailable()) return;
    let mounted = true;
    const openQueued = () => {
      invoke("take_pending_open_paths")
        .then((paths) => {
          const path = lastEntry(paths);
          if (mounted && path) navigateRef.current(inAppPath(path));
        })
        .catch(() => undefined);
    };
    openQueued();
    const stop = listen("open-path", openQueued);
    return () => {
      mounted = false;
      stop();
    };
  }, []);

  return null;
}
