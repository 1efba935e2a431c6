import i18next, { type i18n as I18n } from "i18next";
import HttpBackend from "i18next-http-backend";
import { initReactI18next } from "react-i18next";

export const CONSOLE_LANGUAGE = "zh-CN";
export const NAMESPACES = ["common", "nav", "auth", "cluster", "compose"] as const;

/**
 * Starts loading the translation files. Server errors and network failures are retried five
 * times (350 ms, doubling); client errors and unparsable files are not. A namespace that
 * never loads counts as empty, so every lookup shows its call site's default text.
 */
export function initLocalisation(instance: I18n = i18next): Promise<unknown> {
  return instance
    .use(HttpBackend)
    .use(initReactI18next)
    .init({
      lng: CONSOLE_LANGUAGE,
      fallbackLng: CONSOLE_LANGUAGE,
      supportedLngs: ["zh-CN", "en-US"],
      load: "currentOnly",
      ns: [...NAMESPACES],
      defaultNS: "common",
      interpolation: { escapeValue: false },
      backend: { loadPath: "/locales/{{lng}}/{{ns}}.json" },
      maxParallelReads: 10,
      maxRetries: 5,
      retryTimeout: 350,
      react: { useSuspense: true },
      returnNull: false,
    } as Parameters<I18n["init"]>[0]);
}
