#pragma once
// Typed access to the keys of a JSON object, shared by the session file reader and the
// parsers of command arguments. Each error names the key.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvel::session::fields {

std::expected<std::string, std::string> required_string(const nlohmann::json& object,
                                                        const char* key);
// Absent and null both give nullopt.
std::expected<std::optional<std::string>, std::string> optional_string(const nlohmann::json& object,
                                                                       const char* key);

// Whole numbers only: 3.0 and 1e3 are refused like 2.5, as is anything outside the range.
std::expected<std::int64_t, std::string> required_int64(const nlohmann::json& object,
                                                        const char* key);
std::expected<std::optional<std::int64_t>, std::string> optional_int64(const nlohmann::json& object,
                                                                       const char* key);
std::expected<std::uint32_t, std::string> required_uint32(const nlohmann::json& object,
                                                          const char* key);

std::expected<std::vector<std::string>, std::string> string_list(const nlohmann::json& value,
                                                                 const char* key);
std::expected<std::vector<std::string>, std::string> required_string_list(
    const nlohmann::json& object, const char* key);

// Collects the first failure of a series of field reads, so a record can be read key by
// key and checked once at the end.
class FirstError {
 public:
  template <typename T>
  T take(std::expected<T, std::string>&& result) {
    if (result) {
      return std::move(*result);
    }
    if (error_.empty()) {
      error_ = std::move(result.error());
    }
    return T{};
  }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

}  // namespace tarvel::session::fields
