/*
 * Reads typed values out of a JSON object and reports a missing key or a wrong kind as error text.
 * Each reader checks the kind before calling get, so a mismatch becomes an error value instead of
 * a library exception. The readers that take an object look the key up through find, and the
 * signed readers share as_int64 for the range check.
 */
#include "core/session/json_fields.hpp"

#include <limits>

namespace tarvel::session::fields {
namespace {

std::unexpected<std::string> wrong(const char* key, const char* expected) {
  return std::unexpected(std::string("\"") + key + "\" must be " + expected);
}

std::unexpected<std::string> missing(const char* key) {
  return std::unexpected(std::string("\"") + key + "\" is missing");
}

// The pointer refers into `object` and is good only while that object lives unchanged. A key
// holding null gives a non-null pointer to a JSON null, which lets callers tell absent from null.
const nlohmann::json* find(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::expected<std::int64_t, std::string> as_int64(const nlohmann::json& value, const char* key) {
  // Must come before the is_number_integer test, which is also true for unsigned values. The
  // library's parser stores non-negative integers as unsigned, so 9223372036854775808 arrives here
  // and is refused; a plain get<std::int64_t> would turn it negative.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return wrong(key, "a signed 64-bit integer");
    }
    return static_cast<std::int64_t>(n);
  }
  if (value.is_number_integer()) {
    return value.get<std::int64_t>();
  }
  return wrong(key, "an integer");
}

}  // namespace

std::expected<std::string, std::string> required_string(const nlohmann::json& object,
                                                        const char* key) {
  const auto* value = find(object, key);
  if (value == nullptr) {
    return missing(key);
  }
  // A key that is present but null is refused here as the wrong kind, not reported as missing.
  if (!value->is_string()) {
    return wrong(key, "a string");
  }
  return value->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> optional_string(const nlohmann::json& object,
                                                                       const char* key) {
  const auto* value = find(object, key);
  if (value == nullptr || value->is_null()) {
    return std::optional<std::string>();
  }
  if (!value->is_string()) {
    return wrong(key, "a string or null");
  }
  return value->get<std::string>();
}

std::expected<std::int64_t, std::string> required_int64(const nlohmann::json& object,
                                                        const char* key) {
  const auto* value = find(object, key);
  if (value == nullptr) {
    return missing(key);
  }
  return as_int64(*value, key);
}

std::expected<std::optional<std::int64_t>, std::string> optional_int64(const nlohmann::json& object,
                                                                       const char* key) {
  const auto* value = find(object, key);
  if (value == nullptr || value->is_null()) {
    return std::optional<std::int64_t>();
  }
  return as_int64(*value, key);
}

std::expected<std::uint32_t, std::string> required_uint32(const nlohmann::json& object,
                                                          const char* key) {
  const auto* value = find(object, key);
  if (value == nullptr) {
    return missing(key);
  }
  // The parser stores -1 as signed, so the kind test refuses it. 4294967295 passes, while
  // 4294967296 is refused before the cast below could cut it to 0.
  if (!value->is_number_unsigned() ||
      value->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return wrong(key, "an unsigned 32-bit integer");
  }
  return static_cast<std::uint32_t>(value->get<std::uint64_t>());
}

// Takes the value itself, so the caller decides what an absent key means. One item that is not a
// string refuses the whole list; an empty array gives an empty list.
std::expected<std::vector<std::string>, std::string> string_list(const nlohmann::json& value,
                                                                 const char* key) {
  if (!value.is_array()) {
    return wrong(key, "an array of strings");
  }
  std::vector<std::string> list;
  list.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_string()) {
      return wrong(key, "an array of strings");
    }
    list.push_back(item.get<std::string>());
  }
  return list;
}

std::expected<std::vector<std::string>, std::string> required_string_list(
    const nlohmann::json& object, const char* key) {
  const auto* value = find(object, key);
  if (value == nullptr) {
    return missing(key);
  }
  return string_list(*value, key);
}

}  // namespace tarvel::session::fields
