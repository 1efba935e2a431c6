/*
 * Checks a request body step by step before it becomes a JSON value. parse_json_body runs the
 * stages from cheap to costly: declared type, UTF-8, nesting depth, then the strict parser, and
 * the first failure decides the error. The other functions are plain scans without side effects
 * and can be used on their own.
 */
#include "simulator/http/request_checks.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/json/strict_json.hpp"

namespace tarvel::sim {
namespace {

std::string lower_trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return "";
  }
  auto last = text.find_last_not_of(" \t");
  std::string out(text.substr(first, last - first + 1));
  std::ranges::transform(out, out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  });
  return out;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80U) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    // Smallest code point that needs this length. It exposes overlong forms: C0 AF decodes to
    // 0x2F, below the 0x80 that two bytes start at.
    std::uint32_t min = 0;
    if ((lead & 0xE0U) == 0xC0U) {
      length = 2, code = lead & 0x1FU, min = 0x80U;
    } else if ((lead & 0xF0U) == 0xE0U) {
      length = 3, code = lead & 0x0FU, min = 0x800U;
    } else if ((lead & 0xF8U) == 0xF0U) {
      length = 4, code = lead & 0x07U, min = 0x10000U;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid; checking first keeps the loop below
    // inside the view.
    if (i + length > text.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0U) != 0x80U) {
        return false;
      }
      // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
      code = (code << 6U) | (next & 0x3FU);
    }
    // The range 0xD800 to 0xDFFF is reserved for UTF-16 surrogates, so ED A0 80, which decodes to
    // 0xD800, is refused.
    if (code < min || code > 0x10FFFFU || (code >= 0xD800U && code <= 0xDFFFU)) {
      return false;
    }
    i += length;
  }
  return true;
}

bool is_json_content_type(std::string_view content_type) {
  std::string type = lower_trimmed(content_type.substr(0, content_type.find(';')));
  if (type == "application/json") {
    return true;
  }
  constexpr std::string_view kApplication = "application/";
  // The length test demands something before the suffix: "application/+json" is exactly 12 + 5
  // characters and fails, "application/a+json" passes. A second slash is refused as well.
  return type.starts_with(kApplication) && type.ends_with("+json") &&
         type.size() > kApplication.size() + 5 &&
         type.find('/', kApplication.size()) == std::string::npos;
}

bool json_nesting_exceeds(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 1, "[[1]]" stops at its second bracket, where depth becomes 2.
      if (++depth > limit) {
        return true;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

ServiceResult<nlohmann::json> parse_json_body(std::string_view content_type,
                                              std::string_view body) {
  // Comes before the type check, so a request without a body needs no Content-Type.
  if (body.empty()) {
    return nlohmann::json();
  }
  if (!is_json_content_type(content_type)) {
    return std::unexpected(ServiceError{415, "请求体须为 JSON (Content-Type: application/json)",
                                        "UNSUPPORTED_MEDIA_TYPE"});
  }
  if (!is_valid_utf8(body)) {
    return std::unexpected(ServiceError{400, "请求体不是有效的 UTF-8", "INVALID_UTF8"});
  }
  // Has to precede the parser, so that the depth it meets is bounded.
  if (json_nesting_exceeds(body, kMaxJsonNesting)) {
    return std::unexpected(ServiceError{
        400, "请求体嵌套过深 (最多 " + std::to_string(kMaxJsonNesting) + " 层)", "JSON_TOO_DEEP"});
  }
  auto parsed = tarvel::json::parse_strict(body);
  if (!parsed) {
    return std::unexpected(
        ServiceError{400, "请求体不是有效的 JSON: " + parsed.error(), "INVALID_JSON"});
  }
  return std::move(*parsed);
}

}  // namespace tarvel::sim
