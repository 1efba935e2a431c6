#include "logic/navigation_policy.hpp"

#include "logic/app_identity.hpp"
#include "logic/external_url.hpp"

namespace tarvel::shell {
namespace {

// The empty document a new frame or window starts with. Every other about: document is
// refused: about:srcdoc would run markup handed in by a page inside the window.
constexpr std::string_view empty_document = "about:blank";

constexpr std::string_view blob_prefix = "blob:";

bool is_app_origin_blob(std::string_view uri) {
  return uri.starts_with(blob_prefix) && is_app_origin_uri(uri.substr(blob_prefix.size()));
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
  if (is_app_origin_uri(uri) || uri == empty_document) {
    return NavigationVerdict::load;
  }
  if (is_app_origin_blob(uri)) {
    return NavigationVerdict::download;
  }
  if (check_external_url(uri)) {
    return NavigationVerdict::open_outside;
  }
  return NavigationVerdict::refuse;
}

bool is_console_download_uri(std::string_view uri) {
  return is_app_origin_uri(uri) || is_app_origin_blob(uri);
}

}  // namespace tarvel::shell
