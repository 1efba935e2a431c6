import { ssoProviders, type SsoProvider } from "./ssoProviders";

interface SsoButtonsProps {
  pending: SsoProvider["id"] | null;
  onStart(provider: SsoProvider["id"]): void;
}

export function SsoButtons({ pending, onStart }: SsoButtonsProps) {
  return (
    <div className="flex flex-col items-center gap-2">
      <div className="flex items-center gap-4">
        {ssoProviders.map((provider) => {
          const isPending = pending === provider.id;
          return (
            <button
              key={provider.id}
              type="button"
              title={provider.title}
              aria-label={provider.title}
              disabled={pending !== null}
              onClick={() => onStart(provider.id)}
              className={`flex h-12 w-12 items-center justify-center rounded-full bg-white/5 transition ${isPending ? "tarvel-sso-pending" : ""}`}
              style={{ boxShadow: `0 0 14px ${provider.accent}55`, opacity: pending !== null && !isPending ? 0.4 : 1 }}
            >
              <img src={provider.logo} alt="" className="h-9 w-9" />
            </button>
          );
        })}
      </div>
      <p className="text-xs text-[#A3AFBA]">使用第三方账号登录</p>
    </div>
  );
}
