#pragma once
// A JSON answer written as text piece by piece. Lists of thousands of records are written
// field by field instead of as one document tree, which cost most of such an answer's time in
// allocations. The text is the document writer's own (nlohmann::json::dump): the same escapes,
// numbers and, since its objects keep their keys sorted, the same key order. A record written
// here names its keys in that order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "simulator/http/api.hpp"

namespace tarvel::sim::cluster {

class JsonText {
 public:
  JsonText() = default;
  // The writer below keeps a reference to the text.
  JsonText(const JsonText&) = delete;
  JsonText& operator=(const JsonText&) = delete;

  JsonText& reserve(std::size_t bytes) {
    text_.reserve(bytes);
    return *this;
  }
  JsonText& raw(std::string_view text) {
    text_ += text;
    return *this;
  }
  // `value` serialised in place (text that is not UTF-8 becomes U+FFFD).
  JsonText& value(const nlohmann::json& value);
  // As `value`, preceded by a comma unless it is the first item after `[`.
  JsonText& item(const nlohmann::json& value);

  // Structure: each opening, key and value is preceded by a comma where one is due.
  JsonText& begin_object();
  JsonText& end_object();
  JsonText& begin_array();
  JsonText& end_array();
  // `"name":`; `name` is a plain key that needs no escapes.
  JsonText& key(std::string_view name);
  JsonText& string(std::string_view text);
  JsonText& number(std::int64_t number);
  JsonText& number(int number) { return this->number(static_cast<std::int64_t>(number)); }
  JsonText& number(std::uint64_t number);
  JsonText& number(double number);
  JsonText& boolean(bool flag);

  template <typename Value>
  JsonText& field(std::string_view name, const Value& value) {
    key(name);
    if constexpr (std::is_same_v<Value, bool>) {
      return boolean(value);
    } else if constexpr (std::is_convertible_v<const Value&, std::string_view>) {
      return string(value);
    } else {
      return number(value);
    }
  }

  const std::string& text() const { return text_; }
  ApiResponse response(int status = 200) &&;

 private:
  using Writer = nlohmann::detail::serializer<nlohmann::json>;

  // A comma before the next value unless it opens an array or object or follows a key.
  void separate();
  // The document writer, appending to the text; made once, as it costs an allocation.
  Writer& writer();

  std::string text_;
  std::optional<Writer> writer_;
};

}  // namespace tarvel::sim::cluster
