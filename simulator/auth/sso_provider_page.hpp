#pragma once
// The stand-in for a third-party SSO provider: a page on which the member signs in (an
// account of the company with its password, or its SSO secret when it has one) or the
// tester picks one of the provider's canned answers, and the outcome that mailbox leads to.

#include <string>
#include <string_view>
#include <vector>

#include "simulator/auth/account_directory.hpp"

namespace tarvel::sim {

// Mailboxes whose local part selects a failure (or the "linked" success without ticket),
// e.g. "left@demo.tarvel.test" → reason "left".
struct TestMailbox {
  std::string local_part;
  std::string reason;
  std::string label;
};
const std::vector<TestMailbox>& test_mailboxes();

struct SsoOutcome {
  bool ok = false;
  std::string reason;                // empty for a plain success
  const Account* account = nullptr;  // set when a ticket is to be issued
  bool report_email = true;          // "no_email": the provider returned none
};

// `company` is null when the slug names no company with SSO.
SsoOutcome sso_outcome(const AccountDirectory& accounts, const Company* company,
                       std::string_view mailbox);

struct AuthorizePage {
  std::string provider;
  std::string return_to;
  std::string slug;
  std::string app;
  std::string state;    // the console's nonce, handed back with the result
  std::string mailbox;  // chosen before; the first account when empty
  std::string error;    // why the last attempt failed
};
std::string render_authorize_page(const AuthorizePage& page, const AccountDirectory& accounts,
                                  const Company& company);
std::string render_error_page(std::string_view message);

std::string html_escape(std::string_view text);
std::string provider_label(std::string_view provider);  // "" for an unknown provider

}  // namespace tarvel::sim
