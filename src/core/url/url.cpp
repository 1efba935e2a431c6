/*
 * Writes a Url back to text and answers whether its scheme is special. href joins the stored parts
 * with their delimiters and takes the path from pathname; it encodes nothing, so the fields must
 * already be in escaped form.
 */
#include "core/url/url.hpp"

namespace tarvel::url {

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

bool Url::is_special() const {
  return is_special_scheme(scheme);
}

std::string Url::pathname() const {
  if (const auto* opaque = std::get_if<std::string>(&path)) {
    return *opaque;
  }
  std::string out;
  for (const std::string& segment : std::get<std::vector<std::string>>(path)) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) {
        out += ":" + password;
      }
      out += "@";
    }
    out += *host;
    if (port) {
      out += ":" + std::to_string(*port);
    }
  } else if (const auto* segments = std::get_if<std::vector<std::string>>(&path);
             segments != nullptr && segments->size() > 1 && segments->front().empty()) {
    // Without "/." a path starting with an empty segment would read back as an authority.
    out += "/.";
  }
  // With no host and the segments "" and "b", this gives "/.//b" after the colon.
  out += pathname();
  // A query that is present but empty still writes its "?".
  if (query) {
    out += "?" + *query;
  }
  if (fragment) {
    out += "#" + *fragment;
  }
  return out;
}

}  // namespace tarvel::url
