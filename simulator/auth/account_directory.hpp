#pragma once
// Companies (organisations) and their accounts: the built-in demo set or a JSON file.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulator/auth/password_hash.hpp"

namespace tarvel::sim {

struct Company {
  std::string slug;    // what the operator types as "公司", compared without case
  std::string org_id;  // the organisation id in tokens and X-Enterprise-Id
  std::string name;
  bool sso_enabled = false;
  bool sso_enforced = false;  // password sign-in refused
  std::string sso_provider;   // "feishu", "dingtalk" or "wecom"
};

struct Account {
  std::string user_id;
  std::string org_id;
  std::string username;
  std::string email;
  std::string display_name;
  std::vector<std::string> scopes;
  PasswordHash password;
  // What the SSO provider's page asks for instead of the password, when the accounts file
  // gives one ("ssoSecret").
  std::optional<PasswordHash> sso_secret;

  // Whether `secret` signs this account in on the SSO provider's page.
  bool provider_accepts(std::string_view secret) const;
};

// Every scope the console knows; the demo administrators hold all of them.
const std::vector<std::string>& all_scopes();

class AccountDirectory {
 public:
  // demo (admin, operator, outsider), acme (admin), sso-only (member, SSO enforced).
  static AccountDirectory demo(std::string_view password);
  static std::expected<AccountDirectory, std::string> from_json(const nlohmann::json& document);
  static std::expected<AccountDirectory, std::string> from_file(const std::filesystem::path& path);

  const Company* company_by_slug(std::string_view slug) const;
  const Company* company_by_org(std::string_view org_id) const;
  // `login` is the username or the email, compared without case.
  const Account* account(std::string_view org_id, std::string_view login) const;
  const Account* account_by_id(std::string_view user_id) const;
  const Account* account_by_email(std::string_view email) const;
  std::vector<std::string> user_ids_of_org(std::string_view org_id) const;

  const std::vector<Company>& companies() const { return companies_; }
  const std::vector<Account>& accounts() const { return accounts_; }

 private:
  // Throws nlohmann::json::exception on fields of the wrong type.
  static std::expected<AccountDirectory, std::string> parse_directory(
      const nlohmann::json& document);

  std::vector<Company> companies_;
  std::vector<Account> accounts_;
};

bool equals_ignoring_case(std::string_view a, std::string_view b);

}  // namespace tarvel::sim
