#pragma once
// A JSON reader stricter than the library default: an object that repeats a key is
// refused (the library would keep the last one silently), and so is anything but
// whitespace after the value. Files shared with other programs are read with it.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvel::json {

// Parses one JSON document. The error text says what was wrong and where.
std::expected<nlohmann::json, std::string> parse_strict(std::string_view text);

}  // namespace tarvel::json
