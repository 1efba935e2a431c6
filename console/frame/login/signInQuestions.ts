// The questions asked before a sign-in that this window did not ask for is taken: they name
// the account and company it would sign in, so that the operator can tell a stranger's.

export interface SignInQuestion {
  /** The question; also the dialog's accessible name. */
  text: string;
  /** A second line, when the question itself does not name the account. */
  detail?: string;
  /** The label of the button that takes the sign-in. */
  confirm: string;
}

export interface SignInIdentity {
  email: string;
  company: string;
}

export const REPLACE_SESSION_QUESTION = "用 SSO 结果替换当前登录账号?";

const named = ({ email, company }: SignInIdentity) => `${email}(${company})`;

function replaceQuestion(who: SignInIdentity): SignInQuestion {
  return { text: REPLACE_SESSION_QUESTION, detail: named(who), confirm: "替换" };
}

/** Signed in: whether to replace that account; signed out: whether to sign in at all. */
export function ssoResultQuestion(who: SignInIdentity, signedIn: boolean): SignInQuestion {
  return signedIn ? replaceQuestion(who) : { text: `使用 SSO 结果登录为 ${named(who)}?`, confirm: "登录" };
}

export function launcherTicketQuestion(who: SignInIdentity, signedIn: boolean): SignInQuestion {
  return signedIn ? replaceQuestion(who) : { text: `使用启动票据登录为 ${named(who)}?`, confirm: "登录" };
}
