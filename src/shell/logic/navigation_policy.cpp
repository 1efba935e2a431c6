#include "logic/navigation_policy.hpp"

#include "logic/app_identity.hpp"
#include "logic/external_url.hpp"

namespace tarvel::shell {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    auto c = text[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != prefix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool is_app_origin_uri(std::string_view uri) {
  if (!uri.starts_with(app_origin)) {
    return false;
  }
  // The origin must end right here: "tarvel-app://localhost.evil" or ":8080" are other origins.
  const auto rest = uri.substr(app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

NavigationVerdict judge_navigation(std::string_view uri) {
  if (is_app_origin_uri(uri) || starts_with_ignoring_case(uri, "about:")) {
    return NavigationVerdict::load;
  }
  if (check_external_url(uri)) {
    return NavigationVerdict::open_outside;
  }
  return NavigationVerdict::refuse;
}

}  // namespace tarvel::shell
