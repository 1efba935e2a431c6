/*
 * Decides what a chosen mailbox leads to and renders the HTML form on which it is chosen. The
 * table in test_mailboxes serves both sides: the form offers one radio button per row, and
 * sso_outcome recognises the same local parts when the mailbox comes back. Values are escaped
 * while the body is put together, and page then wraps that body unchanged. sso_outcome takes no
 * password, so its result rests on the company and the mailbox alone.
 */
#include "simulator/auth/sso_provider_page.hpp"

namespace tarvel::sim {

const std::vector<TestMailbox>& test_mailboxes() {
  // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
  // references to its rows stay valid.
  static const std::vector<TestMailbox> kMailboxes = {
      {"not-found", "not_found", "不在企业花名册"},
      {"not-provisioned", "not_provisioned", "未开通 tarvel 账号"},
      {"left", "left", "员工已离职"},
      {"enterprise-disabled", "enterprise_disabled", "企业已停用"},
      {"no-email", "no_email", "平台未返回邮箱"},
      {"no-binding", "no_binding", "尚未绑定 SSO"},
      {"provider-error", "provider_error", "第三方平台错误"},
      {"linked", "linked", "绑定成功(无票据)"},
      {"link-failed", "link_failed", "绑定失败"},
  };
  return kMailboxes;
}

SsoOutcome sso_outcome(const AccountDirectory& accounts, const Company* company,
                       std::string_view mailbox) {
  if (company == nullptr || !company->sso_enabled) {
    return {false, "no_company", nullptr, true};
  }
  // Real accounts come before the canned answers, so an employee whose address starts with "left@"
  // still signs in normally. A found account counts only when its email equals the mailbox,
  // ignoring case.
  if (const Account* account = accounts.account(company->org_id, mailbox);
      account != nullptr && equals_ignoring_case(account->email, mailbox)) {
    return {true, "", account, true};
  }
  // Only the part before "@" selects a canned answer; the domain is ignored. Without an "@", find
  // gives npos and the whole mailbox is compared.
  std::string_view local = mailbox.substr(0, mailbox.find('@'));
  for (const auto& test : test_mailboxes()) {
    if (equals_ignoring_case(local, test.local_part)) {
      // "linked" is a success with a null account, so callers must test the account itself, not
      // just `ok`, before they use it. Only "no_email" clears the last flag.
      return {test.reason == "linked", test.reason, nullptr, test.reason != "no_email"};
    }
  }
  return {false, "not_found", nullptr, true};
}

// Each input character is replaced once, in a single pass, so "<" becomes "&lt;" and the new "&"
// is not escaped again. Both kinds of quote are covered because the result also goes into
// attribute values. Bytes of multi-byte UTF-8 characters pass through unchanged.
std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string provider_label(std::string_view provider) {
  if (provider == "feishu") {
    return "飞书 Feishu / Lark";
  }
  if (provider == "dingtalk") {
    return "钉钉 DingTalk";
  }
  if (provider == "wecom") {
    return "企业微信 WeCom";
  }
  return "";
}

namespace {

// Only the title is escaped here; `body` is markup, so callers must escape the values they put
// into it.
std::string page(std::string_view title, std::string_view body) {
  return "<!doctype html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" +
         html_escape(title) +
         "</title><style>"
         "body{font-family:system-ui,sans-serif;background:#f4f6fa;color:#1a1d27;margin:0;"
         "display:flex;justify-content:center;padding:48px 16px}"
         "main{background:#fff;border:1px solid #e5e8eb;border-radius:12px;padding:24px 28px;"
         "max-width:480px;width:100%}"
         "h1{font-size:20px;margin:0 0 4px}p{color:#555;font-size:14px}"
         "fieldset{border:1px solid #e5e8eb;border-radius:8px;margin:12px 0;padding:8px 12px}"
         "label{display:block;padding:6px 0;font-size:14px;cursor:pointer}"
         "small{color:#888}button{margin-top:12px;padding:8px 20px;border-radius:8px;"
         "border:0;background:#8c607f;color:#fff;font-size:14px;cursor:pointer}"
         "input[type=password]{margin-left:8px;padding:4px "
         "8px}.error{color:#dc2626}</style></head><body><main>" +
         std::string(body) + "</main></body></html>\n";
}

std::string hidden(std::string_view name, std::string_view value) {
  return "<input type=\"hidden\" name=\"" + html_escape(name) + "\" value=\"" + html_escape(value) +
         "\">";
}

std::string choice(std::string_view mailbox, std::string_view note, bool checked) {
  return "<label><input type=\"radio\" name=\"mailbox\" value=\"" + html_escape(mailbox) + "\"" +
         (checked ? " checked" : "") + "> " + html_escape(mailbox) + " <small>" +
         html_escape(note) + "</small></label>";
}

}  // namespace

std::string render_authorize_page(const AuthorizePage& request, const AccountDirectory& accounts,
                                  const Company& company) {
  std::string body = "<h1>" + html_escape(provider_label(request.provider)) + " 登录(模拟)</h1>";
  body += "<p>企业:" + html_escape(company.name) + " (" + html_escape(company.slug) +
          ")。员工用邮箱和密码登录;失败场景是平台的固定答复,无需密码。</p>";
  if (!request.error.empty()) {
    body += "<p class=\"error\" role=\"alert\">" + html_escape(request.error) + "</p>";
  }
  body += "<form method=\"post\" action=\"authorize\">";
  // The hidden fields carry the request through the form post, so the handler receives the same
  // values again.
  body += hidden("returnTo", request.return_to) + hidden("slug", request.slug) +
          hidden("app", request.app) + hidden("state", request.state);
  body += "<fieldset><legend>企业员工</legend>";
  // True only when nothing was chosen before: the company's first account is then preselected and
  // the flag cleared. Otherwise only the entry equal to the earlier choice is checked, which may
  // also be a failure scenario below.
  bool first = request.mailbox.empty();
  for (const auto& account : accounts.accounts()) {
    if (account.org_id == company.org_id) {
      body += choice(account.email, account.display_name,
                     first || equals_ignoring_case(account.email, request.mailbox));
      first = false;
    }
  }
  body +=
      "<label>密码 <input type=\"password\" name=\"password\" autocomplete=\"current-password\">"
      "</label></fieldset><fieldset><legend>失败场景</legend>";
  for (const auto& test : test_mailboxes()) {
    std::string mailbox = test.local_part + "@" + company.slug + ".tarvel.test";
    body += choice(mailbox, test.label, equals_ignoring_case(mailbox, request.mailbox));
  }
  body += "</fieldset><button type=\"submit\">授权并返回</button></form>";
  return page("SSO 登录", body);
}

std::string render_error_page(std::string_view message) {
  return page("SSO 登录",
              "<h1>无法继续 SSO 登录</h1><p class=\"error\">" + html_escape(message) + "</p>");
}

}  // namespace tarvel::sim
