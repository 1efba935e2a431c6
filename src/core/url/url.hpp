#pragma once
// Absolute URLs parsed and serialised as browsers do (the WHATWG URL Standard), so that
// links reaching the shell are read exactly as the console's own web view would read them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvel::url {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;    // serialised form; null for URLs without authority
  std::optional<std::uint16_t> port;  // null also when it is the scheme's default
  // A list of segments for hierarchical URLs; one text for an opaque path ("mailto:x").
  std::variant<std::vector<std::string>, std::string> path;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  bool is_special() const;
  bool has_opaque_path() const { return std::holds_alternative<std::string>(path); }

  // The path as it appears in the href: "/a/b", or the opaque text.
  std::string pathname() const;
  std::string href() const;
};

// Parses an absolute URL (no base). The error is a short reason, for logs only.
std::expected<Url, std::string> parse(std::string_view input);

// http, https, ws, wss, ftp and file: the schemes with authority, default ports and
// hierarchical paths forced on them.
bool is_special_scheme(std::string_view scheme);

}  // namespace tarvel::url
