import { useEffect } from "react";

const STYLE_ID = "tarvel-auth-loginpage-style";

const CSS = `
body.tarvel-login-open { overflow: hidden; }
.tarvel-login-page { position: fixed; inset: 0; overflow-y: auto; scrollbar-width: none; background: #14181D; color: #E7EBEF; }
.tarvel-login-page::-webkit-scrollbar { display: none; }
.tarvel-login-glow-a, .tarvel-login-glow-b { position: fixed; width: 48rem; height: 48rem; border-radius: 9999px; pointer-events: none; }
.tarvel-login-glow-a { top: -18rem; left: -14rem; background: radial-gradient(circle, rgba(140, 96, 127, 0.14), transparent 70%); }
.tarvel-login-glow-b { bottom: -20rem; right: -14rem; background: radial-gradient(circle, rgba(121, 83, 111, 0.14), transparent 70%); }
.tarvel-login-card { background: rgba(28, 33, 39, 0.72); border: 1px solid rgba(231, 235, 239, 0.08); border-radius: 20px; backdrop-filter: blur(12px); }
.tarvel-login-submit { background: #79536F; color: #FFFFFF; }
@keyframes tarvel-sso-pulse { 0%, 100% { transform: scale(1); } 50% { transform: scale(1.08); } }
.tarvel-sso-pending { animation: tarvel-sso-pulse 1s ease-in-out infinite; }
`;

/** The sign-in screen's own styles and a non-scrolling body while it is shown. */
export function useLoginPageStyle(): void {
  useEffect(() => {
    const style = document.createElement("style");
    style.id = STYLE_ID;
    style.textContent = CSS;
    document.head.appendChild(style);
    document.body.classList.add("tarvel-login-open");
    return () => {
      style.remove();
      document.body.classList.remove("tarvel-login-open");
    };
  }, []);
}
