// Our parser against the URL Standard's shared test data (tests/fixtures/url/urltestdata.json),
// restricted to the cases for absolute URLs: the only kind this parser reads.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/strict_json.hpp"
#include "core/url/url.hpp"

namespace {

using nlohmann::json;

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_scheme_char(char c) {
  return is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The input as the parser first sees it: leading and trailing C0 controls and spaces
// removed, and tabs and newlines removed anywhere.
std::string preprocessed(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
    input.remove_prefix(1);
  }
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
    input.remove_suffix(1);
  }
  std::string out;
  for (const char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') {
      out.push_back(c);
    }
  }
  return out;
}

// The scheme (lower case) the input starts with, if it starts with one.
std::optional<std::string> scheme_of(std::string_view text) {
  if (text.empty() || !is_ascii_alpha(text.front())) {
    return std::nullopt;
  }
  std::size_t end = 1;
  while (end < text.size() && is_scheme_char(text[end])) {
    ++end;
  }
  if (end == text.size() || text[end] != ':') {
    return std::nullopt;
  }
  std::string scheme(text.substr(0, end));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return scheme;
}

// A case is an absolute-URL case when its input starts with a scheme and its base cannot
// change the result. With a scheme present, the standard's basic URL parser consults the
// base only when the input's scheme is special and equal to the base's scheme (then
// "http:foo" is resolved against an http base), and even then not when "//" follows the
// colon ("//" or "\\" in any mix for file), because the authority is then read from the
// input itself. So a case counts when the base is null, or the base's scheme differs from
// the input's (or the input's is not special), or "//" follows the colon.
bool is_absolute_url_case(const json& test) {
  const std::string input = preprocessed(test.at("input").get<std::string>());
  const auto scheme = scheme_of(input);
  if (!scheme) {
    return false;
  }
  const json& base = test.at("base");
  if (base.is_null() || !tarvel::url::is_special_scheme(*scheme)) {
    return true;
  }
  if (scheme_of(base.get<std::string>()) != scheme) {
    return true;
  }
  const std::string_view rest = std::string_view(input).substr(scheme->size() + 1);
  if (*scheme == "file") {
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    return rest.size() >= 2 && slash(rest[0]) && slash(rest[1]);
  }
  return rest.starts_with("//");
}

#if TARVEL_HAVE_LIBIDN2
constexpr bool kHaveIdna = true;
#else
constexpr bool kHaveIdna = false;
#endif

// Whether the result may depend on domain to ASCII beyond lower-casing: a special URL whose
// input holds a code point beyond ASCII, a percent-encoded byte beyond ASCII or an "xn--"
// label anywhere. Errs towards yes; only builds without libidn2 leave these cases out.
bool may_need_idna(std::string_view input) {
  const auto scheme = scheme_of(preprocessed(input));
  if (!scheme || !tarvel::url::is_special_scheme(*scheme)) {
    return false;
  }
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (c >= 0x80) {
      return true;
    }
    if (c == '%' && i + 1 < input.size() &&
        std::string_view("89abcdefABCDEF").find(input[i + 1]) != std::string_view::npos) {
      return true;
    }
    if ((c == 'x' || c == 'X') && i + 3 < input.size() &&
        (input[i + 1] == 'n' || input[i + 1] == 'N') && input[i + 2] == '-' &&
        input[i + 3] == '-') {
      return true;
    }
  }
  return false;
}

// The URL's components as the URL API shows them, next to the expected ones.
std::vector<std::pair<const char*, std::string>> components(const tarvel::url::Url& url) {
  const std::string hostname = url.host.value_or("");
  const std::string port = url.port ? std::to_string(*url.port) : "";
  return {
      {"href", url.href()},
      {"protocol", url.scheme + ":"},
      {"username", url.username},
      {"password", url.password},
      {"host", port.empty() ? hostname : hostname + ":" + port},
      {"hostname", hostname},
      {"port", port},
      {"pathname", url.pathname()},
      {"search", url.query && !url.query->empty() ? "?" + *url.query : ""},
      {"hash", url.fragment && !url.fragment->empty() ? "#" + *url.fragment : ""},
  };
}

// Expectations of this copy of the data that the URL Standard has since changed: a space at the
// end of an opaque path is now kept, and the last one before a query or fragment is encoded.
// Each is checked against the standard's current result.
const std::pair<std::string_view, std::string_view> kSupersededHrefs[] = {
    {"non-special:opaque  ?hi", "non-special:opaque %20?hi"},
    {"non-special:opaque  #hi", "non-special:opaque %20#hi"},
};

std::optional<std::string_view> superseded_href(std::string_view input) {
  for (const auto& [superseded_input, href] : kSupersededHrefs) {
    if (input == superseded_input) {
      return href;
    }
  }
  return std::nullopt;
}

// Why the case fails, or nothing when our parser agrees with the data.
std::optional<std::string> mismatch(const json& test) {
  const std::string input = test.at("input").get<std::string>();
  if (const auto href = superseded_href(input)) {
    const auto url = tarvel::url::parse(input);
    if (url && url->href() == *href) {
      return std::nullopt;
    }
    return "parsed as " + (url ? url->href() : url.error()) + ", expected " + std::string(*href);
  }
  const auto url = tarvel::url::parse(input);
  const bool must_fail = test.value("failure", false);
  if (must_fail) {
    return url ? std::optional("parsed as " + url->href() + ", expected failure") : std::nullopt;
  }
  if (!url) {
    return "refused (" + url.error() + "), expected " + test.at("href").get<std::string>();
  }
  std::string why;
  for (const auto& [name, actual] : components(*url)) {
    const std::string expected = test.at(name).get<std::string>();
    if (actual != expected) {
      why += std::string(why.empty() ? "" : ", ") + name + " \"" + actual + "\", expected \"" +
             expected + "\"";
    }
  }
  return why.empty() ? std::nullopt : std::optional(why);
}

std::optional<unsigned> escaped_code_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
    return std::nullopt;
  }
  unsigned value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// The data holds strings with lone UTF-16 surrogates ("\uD800"), which browsers turn into
// U+FFFD before the parser sees them. JSON readers refuse them, so they become U+FFFD here.
std::string with_lone_surrogates_replaced(std::string_view text) {
  auto is_high = [](unsigned u) { return u >= 0xD800 && u <= 0xDBFF; };
  auto is_low = [](unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out.push_back(text[i++]);
      continue;
    }
    const auto unit = escaped_code_unit(text, i);
    if (!unit) {
      out.append(text.substr(i, 2));  // any other escape, "\\" included
      i += 2;
      continue;
    }
    const auto next = escaped_code_unit(text, i + 6);
    if (is_high(*unit) && next && is_low(*next)) {
      out.append(text.substr(i, 12));
      i += 12;
    } else {
      out.append(is_high(*unit) || is_low(*unit) ? "\\uFFFD" : text.substr(i, 6));
      i += 6;
    }
  }
  return out;
}

json load_test_data() {
  std::ifstream file(TARVEL_URL_TEST_DATA, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  auto data = tarvel::json::parse_strict(with_lone_surrogates_replaced(text.str()));
  if (!data) {
    ADD_FAILURE() << TARVEL_URL_TEST_DATA << ": " << data.error();
    return json::array();
  }
  return *data;
}

TEST(UrlConformance, EveryAbsoluteUrlCaseOfTheSharedTestDataPasses) {
  const json data = load_test_data();
  std::size_t total = 0;
  std::size_t skipped = 0;
  std::vector<std::string> failures;
  for (const json& test : data) {
    // Plain strings in the list are comments.
    if (!test.is_object() || !is_absolute_url_case(test)) {
      continue;
    }
    if (!kHaveIdna && may_need_idna(test.at("input").get<std::string>())) {
      ++skipped;
      continue;
    }
    ++total;
    if (auto why = mismatch(test)) {
      failures.push_back(test.at("input").dump() + ": " + *why);
    }
  }
  std::cout << total - failures.size() << " of " << total << " absolute-URL cases pass\n";
  if (skipped > 0) {
    std::cout << skipped
              << " more cases skipped: international domain names need libidn2, "
                 "which this build does not have\n";
  }
  for (const std::string& failure : failures) {
    std::cout << "  " << failure << "\n";
  }
  // The selection must not shrink to nothing when the file or the rules above change.
  EXPECT_GT(total, 400U);
  EXPECT_TRUE(failures.empty()) << failures.size() << " absolute-URL cases fail (listed above)";
}

}  // namespace
