export interface SsoProvider {
  id: "feishu" | "dingtalk" | "wecom";
  name: string;
  accent: string;
  titleKey: string;
  title: string;
  logo: string;
}

export const ssoProviders: SsoProvider[] = [
  { id: "feishu", name: "Feishu / Lark", accent: "#00D6B9", titleKey: "loginWith.feishu", title: "使用飞书登录", logo: "/assets/sso-feishu.svg" },
  { id: "dingtalk", name: "DingTalk", accent: "#1677FF", titleKey: "loginWith.dingtalk", title: "使用钉钉登录", logo: "/assets/sso-dingtalk.svg" },
  { id: "wecom", name: "WeCom", accent: "#07C160", titleKey: "loginWith.wecom", title: "使用企业微信登录", logo: "/assets/sso-wecom.svg" },
];

const reasonTexts: Record<string, string> = {
  not_found: "该邮箱未加入企业花名册,请联系管理员添加员工后再登录",
  not_provisioned: "您的账号未在 tarvel 开通,请联系管理员开启 JIT 自动开通或先手动添加员工",
  left: "员工已离职,无权登录",
  enterprise_disabled: "企业账号已停用,请联系商务恢复",
  no_company: "未找到该公司或企业未启用 SSO,请在登录页核对公司名称后重试",
  no_email: "飞书/钉钉/企微 未返回邮箱,无法定位员工",
  no_binding: "该账号尚未绑定 SSO:请先用密码登录;若你的邮箱与企业花名册一致,下次 SSO 登录将自动完成绑定,否则请联系管理员核对邮箱",
  provider_error: "第三方平台错误,请稍后重试或联系管理员",
  linked: "飞书绑定成功",
  link_failed: "飞书绑定失败(该飞书账号可能已绑定其他用户)",
};

export const SSO_FAILED = "SSO 登录失败";

export function ssoReasonText(reason: string | null | undefined): string {
  return (reason && Object.hasOwn(reasonTexts, reason) ? reasonTexts[reason] : undefined) ?? SSO_FAILED;
}

export const isSuccessReason = (reason: string | null | undefined) => reason === "linked";
