import { Button, Input } from "@heroui/react";
import { Eye, EyeOff, ShieldCheck } from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { Navigate } from "react-router";
import { API_BASE } from "../api/apiBase";
import { ChunkBoundary } from "../app/ChunkBoundary";
import { navigateOutsideRouter, pageNavigator } from "../app/pageNavigation";
import { preloadSignedInScreens } from "../app/signedInLoader";
import { useAuth } from "../auth/AuthProvider";
import { commitSession } from "../auth/commitSession";
import { loginWithPassword } from "../auth/loginWithPassword";
import { pendingShellWrite } from "../auth/shellCommands";
import { StorageKeys, writeItem } from "../auth/storage";
import { accountFor, clearLoginHistory, forgetCompany, LOGIN_HISTORY_KEY, readLoginHistory, rememberLogin } from "./loginHistory";
import { useLoginPageStyle } from "./loginPageStyle";
import { deletePassword, hasSavedPassword, loadPassword, savePassword } from "./passwordVault";
import { SsoButtons } from "./SsoButtons";
import type { SsoProvider } from "./ssoProviders";
import { rememberSsoStart } from "./ssoStart";
import { useSsoEnforcement } from "./useSsoEnforcement";

const historyCompanies = () => readLoginHistory().records.map((record) => record.company);

// The history picker is only needed once someone has signed in here before; then it is fetched
// as soon as this module runs, so that it is there before the language files (which the screen
// waits for) arrive.
const loadCompanyPicker = () => import("./CompanyPicker");
const CompanyPicker = lazy(loadCompanyPicker);
if (historyCompanies().length > 0) loadCompanyPicker().catch(() => undefined);

export function LoginScreen() {
  useLoginPageStyle();
  const { t } = useTranslation("auth");
  const { isAuthenticated } = useAuth();
  const [company, setCompany] = useState("");
  const [account, setAccount] = useState("");
  const [password, setPassword] = useState("");
  const [passwordVisible, setPasswordVisible] = useState(false);
  const [savedMark, setSavedMark] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState("");
  const [companies, setCompanies] = useState<string[]>(historyCompanies);
  const [ssoPending, setSsoPending] = useState<SsoProvider["id"] | null>(null);
  const enforcement = useSsoEnforcement(company);
  const accountRef = useRef<HTMLInputElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);
  // Typed or picked company of the latest change; a late password load for another one is dropped.
  const latestCompany = useRef("");

  const fillSavedPassword = useCallback(async (forCompany: string, forAccount: string) => {
    const saved = await loadPassword(forCompany, forAccount);
    if (saved !== null && latestCompany.current === forCompany) {
      setPassword(saved);
      setSavedMark(true);
    }
  }, []);

  const changeCompany = useCallback(
    (value: string) => {
      if (value === latestCompany.current) return;
      latestCompany.current = value;
      const known = accountFor(value);
      setCompany(value);
      setAccount(known);
      setPassword("");
      setSavedMark(false);
      if (known) void fillSavedPassword(value, known);
    },
    [fillSavedPassword],
  );

  useEffect(() => {
    const first = readLoginHistory().records[0];
    if (first) changeCompany(first.company);
    const onStorage = (event: StorageEvent) => {
      if (event.key === LOGIN_HISTORY_KEY || event.key === null) setCompanies(historyCompanies());
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, [changeCompany]);

  // Someone filling in the form is about to sign in: the signed-in console and the dashboard
  // load while they type, so that pressing 登录 waits only for the sign-in itself.
  const filling = company !== "" || account !== "" || password !== "";
  useEffect(() => {
    if (filling) preloadSignedInScreens();
  }, [filling]);

  if (isAuthenticated && !submitting) return <Navigate to="/" replace />;

  const removeFromHistory = (target: string) => {
    forgetCompany(target);
    setCompanies(historyCompanies());
    if (target === company) {
      latestCompany.current = "";
      setCompany("");
      setAccount("");
      setPassword("");
      setSavedMark(false);
    }
  };

  const submit = async () => {
    const trimmedCompany = company.trim();
    const trimmedAccount = account.trim();
    if (!trimmedCompany || !trimmedAccount || !password.trim()) {
      setError("请填写所有字段");
      return;
    }
    setError("");
    setSubmitting(true);
    try {
      const tokens = await loginWithPassword({ companyName: trimmedCompany, username: trimmedAccount, password });
      await commitSession(tokens, `${trimmedCompany} · ${trimmedAccount}`);
      writeItem("local", StorageKeys.companyName, trimmedCompany);
      await pendingShellWrite();
      rememberLogin(trimmedCompany, trimmedAccount);
      navigateOutsideRouter("/");
      if (!hasSavedPassword(trimmedCompany, trimmedAccount) && window.confirm("是否保存密码到本设备？")) {
        await savePassword(trimmedCompany, trimmedAccount, password);
      }
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : "登录失败,请重试");
    } finally {
      setSubmitting(false);
    }
  };

  const startSso = (provider: SsoProvider["id"]) => {
    const slug = company.trim();
    if (!slug) {
      setError("请先输入公司名称,再使用第三方账号登录");
      return;
    }
    setError("");
    setSsoPending(provider);
    const state = rememberSsoStart(provider);
    const query = new URLSearchParams({ returnTo: window.location.origin, slug, app: "buyer-cluster", state });
    pageNavigator.load(`${API_BASE}/auth/sso/${provider}/authorize?${query.toString()}`);
  };

  const clearAll = () => {
    clearLoginHistory();
    latestCompany.current = "";
    setCompanies([]);
    setCompany("");
    setAccount("");
    setPassword("");
    setSavedMark(false);
  };

  const onEnter = (next: () => void) => (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      next();
    }
  };

  const companyLabel = t("login.company", { defaultValue: "公司名称" });
  const companyPlaceholder = t("login.companyPlaceholder", { defaultValue: "请输入公司名称" });
  const fieldClasses = { inputWrapper: "bg-white/5 data-[hover=true]:bg-white/10", label: "text-[#CAD2DA]! font-medium", input: "text-[#E7EBEF]" };
  // The field without the history picker: with no history, and while the picker's code arrives.
  const plainCompanyField = (
    <Input
      label={companyLabel}
      labelPlacement="outside"
      placeholder={companyPlaceholder}
      value={company}
      onValueChange={changeCompany}
      onKeyDown={onEnter(() => accountRef.current?.focus())}
      classNames={fieldClasses}
      autoComplete="organization"
    />
  );
  const canSubmit = !submitting && company !== "" && account !== "" && password !== "";

  return (
    <div className="tarvel-login-page">
      <div className="tarvel-login-glow-a" aria-hidden="true" />
      <div className="tarvel-login-glow-b" aria-hidden="true" />
      <div className="relative flex min-h-full flex-col items-center justify-center px-4 py-10">
        <main className="tarvel-login-card w-full max-w-[26rem] p-8">
          <div className="mb-5 flex flex-col items-center text-center">
            <div className="mb-3 flex h-14 w-14 items-center justify-center rounded-2xl bg-white/5">
              <img src="/assets/logo.svg" alt="" className="h-10 w-10" />
            </div>
            <h1 className="text-xl font-semibold text-white">Tarvel Buyer Cluster</h1>
            <p className="mt-1 text-sm text-[#A3AFBA]">远端浏览器集群运维控制台</p>
          </div>
          <hr className="mb-5 border-white/10" />
          <form
            className="flex flex-col gap-4"
            noValidate
            onSubmit={(event) => {
              event.preventDefault();
              void submit();
            }}
          >
            {companies.length === 0 ? (
              plainCompanyField
            ) : (
              <ChunkBoundary fallback={() => plainCompanyField}>
                <Suspense fallback={plainCompanyField}>
                  <CompanyPicker
                    label={companyLabel}
                    placeholder={companyPlaceholder}
                    companies={companies}
                    company={company}
                    onChange={changeCompany}
                    onRemove={removeFromHistory}
                    onEnter={() => accountRef.current?.focus()}
                    fieldClasses={fieldClasses}
                  />
                </Suspense>
              </ChunkBoundary>
            )}
            {enforcement.enforced ? (
              <p className="rounded-lg bg-white/5 px-3 py-2 text-sm text-[#E0BD78]">该企业已启用强制 SSO 登录,请使用下方第三方账号登录</p>
            ) : (
              <>
                <Input
                  ref={accountRef}
                  label={t("login.username", { defaultValue: "用户名" })}
                  labelPlacement="outside"
                  placeholder={t("login.usernamePlaceholder", { defaultValue: "请输入用户名" })}
                  value={account}
                  onValueChange={(value) => {
                    setAccount(value);
                    setPassword("");
                    setSavedMark(false);
                  }}
                  onBlur={() => {
                    if (!password && company.trim() && account.trim()) void fillSavedPassword(company, account);
                  }}
                  onKeyDown={onEnter(() => passwordRef.current?.focus())}
                  classNames={fieldClasses}
                  autoComplete="username"
                />
                <Input
                  ref={passwordRef}
                  label={t("login.password", { defaultValue: "密码" })}
                  labelPlacement="outside"
                  placeholder={t("login.passwordPlaceholder", { defaultValue: "请输入密码" })}
                  type={passwordVisible ? "text" : "password"}
                  value={password}
                  onValueChange={(value) => {
                    if (savedMark && value !== password) setSavedMark(false);
                    setPassword(value);
                  }}
                  onKeyDown={onEnter(() => void submit())}
                  classNames={fieldClasses}
                  autoComplete="current-password"
                  description={
                    savedMark ? (
                      <button
                        type="button"
                        className="text-xs text-[#A3AFBA] underline-offset-2 hover:underline"
                        onClick={() => {
                          deletePassword(company, account);
                          setPassword("");
                          setSavedMark(false);
                        }}
                      >
                        已保存密码 · 点击清除
                      </button>
                    ) : undefined
                  }
                  endContent={
                    <button
                      type="button"
                      aria-label={passwordVisible ? "隐藏密码" : "显示密码"}
                      onClick={() => setPasswordVisible((visible) => !visible)}
                      className="-m-1 p-1 text-[#A3AFBA]"
                    >
                      {passwordVisible ? <EyeOff className="h-4 w-4" /> : <Eye className="h-4 w-4" />}
                    </button>
                  }
                />
                {error ? (
                  <p role="alert" className="text-sm text-[#F0A5A5]">
                    {error}
                  </p>
                ) : null}
                <Button type="submit" className="tarvel-login-submit font-medium" isDisabled={!canSubmit} isLoading={submitting}>
                  {submitting ? "登录中..." : "登录"}
                </Button>
              </>
            )}
          </form>
          <div className="my-5 flex items-center gap-3 text-xs text-[#8996A2]">
            <span className="h-px flex-1 bg-white/10" />或<span className="h-px flex-1 bg-white/10" />
          </div>
          <SsoButtons pending={ssoPending} onStart={startSso} />
          <div className="mt-6 flex flex-col items-center gap-2 text-xs">
            <button type="button" className="text-[#A3AFBA] hover:text-white" onClick={clearAll}>
              清除本设备登录历史
            </button>
            <a href="/register" className="text-[#D5AAC8] hover:underline">
              没有账号？立即注册
            </a>
            <p className="mt-2 flex items-center gap-1 text-[#8996A2]">
              <ShieldCheck className="h-3.5 w-3.5" />
              您的数据受 AES-256 加密保护
            </p>
          </div>
        </main>
        <footer className="mt-6 text-[11px] text-[#7D8995]">© Tarvel · 仅供授权运维人员使用</footer>
      </div>
    </div>
  );
}
