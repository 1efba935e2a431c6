/*
 * Builds the simulator's companies and accounts from JSON and answers lookups on them. The demo
 * set and the accounts file both end in from_json, which runs parse_directory and turns JSON type
 * errors into ordinary error results. Parsing uses the directory's own lookups on what has been
 * stored so far to refuse duplicates, so the matching rules for sign-in also decide what counts as
 * a duplicate. Lookups scan the vectors in document order and return pointers into them, or null
 * when nothing matches.
 */
#include "simulator/auth/account_directory.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "core/json/strict_json.hpp"

namespace tarvel::sim {
namespace {

// The provider names parse_directory accepts in a company's "sso" object; another name fails the
// whole document.
const std::set<std::string, std::less<>> kProviders = {"feishu", "dingtalk", "wecom"};

// Treats a missing key, a value that is no string and an empty string alike. The `where` text
// opens the message, so the reader learns which company or account is at fault.
std::expected<std::string, std::string> required_text(const nlohmann::json& object, const char* key,
                                                      std::string_view where) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string() || it->get<std::string>().empty()) {
    return std::unexpected(std::string(where) + ": \"" + key + "\" must be a non-empty string");
  }
  return it->get<std::string>();
}

}  // namespace

// Folds only the letters A to Z, by adding 32 ('A' is 65, 'a' is 97). Bytes outside that range,
// such as those of Chinese text in UTF-8, must match exactly, and texts of different length are
// unequal.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// Once an account has an ssoSecret, its ordinary password is no longer accepted on the provider's
// page.
bool Account::provider_accepts(std::string_view secret) const {
  return sso_secret ? sso_secret->matches(secret) : password.matches(secret);
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& all_scopes() {
  static const std::vector<std::string> kScopes = {
      "platform:admin",     "buyer:cluster:read",   "buyer:cluster:manage",
      "buyer:trigger:read", "shared:vm-ops:manage", "launcher:buyer-cluster:read"};
  return kScopes;
}

AccountDirectory AccountDirectory::demo(std::string_view password) {
  nlohmann::json admin_scopes = all_scopes();
  nlohmann::json document = {
      {"companies",
       {{{"slug", "demo"},
         {"orgId", "ent-demo"},
         {"name", "演示科技"},
         {"sso", {{"enabled", true}, {"enforced", false}, {"provider", "feishu"}}},
         {"accounts",
          {{{"username", "admin"},
            {"email", "admin@demo.tarvel.test"},
            {"displayName", "演示管理员"},
            {"scopes", admin_scopes}},
           {{"username", "operator"},
            {"email", "operator@demo.tarvel.test"},
            {"displayName", "值班运维"},
            {"scopes", {"buyer:cluster:read", "launcher:buyer-cluster:read"}}},
           {{"username", "outsider"},
            {"email", "outsider@demo.tarvel.test"},
            {"displayName", "外部协作者"},
            {"scopes", {"buyer:trigger:read"}}}}}},
        {{"slug", "acme"},
         {"orgId", "ent-acme"},
         {"name", "Acme 贸易"},
         {"accounts",
          {{{"username", "admin"},
            {"email", "admin@acme.tarvel.test"},
            {"displayName", "Acme 管理员"},
            {"scopes", admin_scopes}}}}},
        {{"slug", "sso-only"},
         {"orgId", "ent-sso-only"},
         {"name", "强制 SSO 企业"},
         {"sso", {{"enabled", true}, {"enforced", true}, {"provider", "feishu"}}},
         {"accounts",
          {{{"username", "member"},
            {"email", "member@sso-only.tarvel.test"},
            {"displayName", "SSO 成员"},
            {"scopes", {"buyer:cluster:read", "launcher:buyer-cluster:read"}}}}}}}}};
  // Each demo account gets the caller's password here, because parse_directory demands one for
  // every account.
  for (auto& company : document["companies"]) {
    for (auto& account : company["accounts"]) {
      account["password"] = std::string(password);
    }
  }
  // The demo document takes the same route as a file. It must keep passing every check in
  // parse_directory when edited, and the password must not be empty, since the result is used as a
  // value straight away.
  auto directory = from_json(document);
  return std::move(*directory);
}

// Stops at the first error and returns no partial directory. Accounts are stored while their
// company is still being read, and the company itself follows once all its accounts have passed.
std::expected<AccountDirectory, std::string> AccountDirectory::parse_directory(
    const nlohmann::json& document) {
  if (!document.is_object() || !document.contains("companies") ||
      !document["companies"].is_array()) {
    return std::unexpected("accounts: the document must be an object with a \"companies\" array");
  }
  AccountDirectory directory;
  // Declared outside the company loop, so an account id must be unique across the whole document
  // and not just within one company.
  std::set<std::string> user_ids;
  for (const auto& entry : document["companies"]) {
    if (!entry.is_object()) {
      return std::unexpected("accounts: every company must be an object");
    }
    Company company;
    auto slug = required_text(entry, "slug", "company");
    if (!slug) {
      return std::unexpected(slug.error());
    }
    company.slug = *slug;
    std::string where = "company " + company.slug;
    // Optional fields fall back to values derived from the slug: "acme" gives the organisation id
    // "ent-acme". A field that is present with the wrong type throws, and from_json turns that
    // into an error.
    company.org_id = entry.value("orgId", "ent-" + company.slug);
    company.name = entry.value("name", company.slug);
    // Slugs clash without regard to case, so "Acme" after "acme" is refused, while organisation
    // ids clash only when identical.
    if (directory.company_by_slug(company.slug) != nullptr ||
        directory.company_by_org(company.org_id) != nullptr) {
      return std::unexpected(where + ": slug or orgId used twice");
    }
    // An "sso" object that leaves out "enabled" switches SSO on. Without the object the company
    // keeps its defaults, with SSO off.
    if (auto sso = entry.find("sso"); sso != entry.end()) {
      company.sso_enabled = sso->value("enabled", true);
      company.sso_enforced = sso->value("enforced", false);
      company.sso_provider = sso->value("provider", "feishu");
      if (!kProviders.contains(company.sso_provider)) {
        return std::unexpected(where + ": unknown SSO provider " + company.sso_provider);
      }
    }
    auto accounts = entry.find("accounts");
    if (accounts == entry.end() || !accounts->is_array()) {
      return std::unexpected(where + ": \"accounts\" must be an array");
    }
    for (const auto& item : *accounts) {
      if (!item.is_object()) {
        return std::unexpected(where + ": every account must be an object");
      }
      auto username = required_text(item, "username", where + " account");
      auto password = required_text(item, "password", where + " account");
      if (!username || !password) {
        return std::unexpected(!username ? username.error() : password.error());
      }
      Account account;
      account.org_id = company.org_id;
      account.username = *username;
      account.user_id = item.value("id", "u-" + company.slug + "-" + account.username);
      account.email = item.value("email", account.username + "@" + company.slug + ".tarvel.test");
      account.display_name = item.value("displayName", account.username);
      auto scopes = item.value("scopes", nlohmann::json::array());
      // The elements are checked here so that the message can name the account, which the
      // exception from a failed conversion would not do.
      if (!scopes.is_array() ||
          !std::ranges::all_of(scopes, [](const auto& s) { return s.is_string(); })) {
        return std::unexpected(where + " account " + account.username +
                               ": \"scopes\" must be an array of strings");
      }
      account.scopes = scopes.get<std::vector<std::string>>();
      // Usernames need to be unique only within their organisation, so both "demo" and "acme" may
      // have an "admin". Emails must be unique across all companies, because account_by_email
      // searches without an organisation.
      if (!user_ids.insert(account.user_id).second ||
          directory.account(company.org_id, account.username) != nullptr ||
          directory.account_by_email(account.email) != nullptr) {
        return std::unexpected(where + " account " + account.username +
                               ": id, name or email used twice");
      }
      account.password = PasswordHash::create(*password);
      // The secret may be left out, but an empty or non-text one is an error and does not fall
      // back to the password.
      if (item.contains("ssoSecret")) {
        auto text = required_text(item, "ssoSecret", where + " account");
        if (!text) {
          return std::unexpected(text.error());
        }
        account.sso_secret = PasswordHash::create(*text);
      }
      directory.accounts_.push_back(std::move(account));
    }
    directory.companies_.push_back(std::move(company));
  }
  return directory;
}

std::expected<AccountDirectory, std::string> AccountDirectory::from_json(
    const nlohmann::json& document) {
  // This is where exceptions from value() and get() stop, so callers deal with one kind of
  // failure.
  try {
    return parse_directory(document);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string("accounts: ") + error.what());
  }
}

std::expected<AccountDirectory, std::string> AccountDirectory::from_file(
    const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) {
    return std::unexpected("cannot read accounts file " + path.string());
  }
  std::stringstream text;
  // Reads the whole file before parsing. An empty file leaves the text empty, and parse_strict
  // decides what that means.
  text << in.rdbuf();
  auto document = tarvel::json::parse_strict(text.str());
  if (!document) {
    return std::unexpected("accounts file " + path.string() + ": " + document.error());
  }
  return from_json(*document);
}

// The pointer refers to an element of companies_, so it is valid only while this directory exists
// and the vector is unchanged.
const Company* AccountDirectory::company_by_slug(std::string_view slug) const {
  auto it = std::ranges::find_if(
      companies_, [&](const Company& c) { return equals_ignoring_case(c.slug, slug); });
  return it == companies_.end() ? nullptr : &*it;
}

const Company* AccountDirectory::company_by_org(std::string_view org_id) const {
  auto it = std::ranges::find_if(companies_, [&](const Company& c) { return c.org_id == org_id; });
  return it == companies_.end() ? nullptr : &*it;
}

// The organisation id must match exactly; the login may be either name or email, and the first
// match in document order wins.
const Account* AccountDirectory::account(std::string_view org_id, std::string_view login) const {
  auto it = std::ranges::find_if(accounts_, [&](const Account& a) {
    return a.org_id == org_id &&
           (equals_ignoring_case(a.username, login) || equals_ignoring_case(a.email, login));
  });
  return it == accounts_.end() ? nullptr : &*it;
}

const Account* AccountDirectory::account_by_id(std::string_view user_id) const {
  auto it = std::ranges::find_if(accounts_, [&](const Account& a) { return a.user_id == user_id; });
  return it == accounts_.end() ? nullptr : &*it;
}

const Account* AccountDirectory::account_by_email(std::string_view email) const {
  auto it = std::ranges::find_if(
      accounts_, [&](const Account& a) { return equals_ignoring_case(a.email, email); });
  return it == accounts_.end() ? nullptr : &*it;
}

// Keeps the document's order; an unknown organisation gives an empty list.
std::vector<std::string> AccountDirectory::user_ids_of_org(std::string_view org_id) const {
  std::vector<std::string> ids;
  for (const auto& account : accounts_) {
    if (account.org_id == org_id) {
      ids.push_back(account.user_id);
    }
  }
  return ids;
}

}  // namespace tarvel::sim
