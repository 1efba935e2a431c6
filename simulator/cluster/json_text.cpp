#include "simulator/cluster/json_text.hpp"

#include <charconv>
#include <utility>

namespace tarvel::sim::cluster {
namespace {

// Text the document writer copies as it is: printable ASCII other than `"` and `\`.
bool needs_no_escapes(std::string_view text) {
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte > 0x7e || ch == '"' || ch == '\\')
      return false;
  }
  return true;
}

void dump_into(std::string& out, const nlohmann::json& value) {
  nlohmann::detail::serializer<nlohmann::json> writer(
      nlohmann::detail::output_adapter<char, std::string>(out), ' ',
      nlohmann::json::error_handler_t::replace);
  writer.dump(value, false, false, 0);
}

template <typename Integer>
void append_integer(std::string& out, Integer number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

}  // namespace

JsonText& JsonText::value(const nlohmann::json& value) {
  dump_into(text_, value);
  return *this;
}

JsonText& JsonText::item(const nlohmann::json& value) {
  separate();
  return this->value(value);
}

void JsonText::separate() {
  if (text_.empty())
    return;
  const char last = text_.back();
  if (last != '[' && last != '{' && last != ':')
    text_ += ',';
}

JsonText& JsonText::begin_object() {
  separate();
  text_ += '{';
  return *this;
}

JsonText& JsonText::end_object() {
  text_ += '}';
  return *this;
}

JsonText& JsonText::begin_array() {
  separate();
  text_ += '[';
  return *this;
}

JsonText& JsonText::end_array() {
  text_ += ']';
  return *this;
}

JsonText& JsonText::key(std::string_view name) {
  separate();
  text_ += '"';
  text_ += name;
  text_ += "\":";
  return *this;
}

JsonText& JsonText::string(std::string_view text) {
  separate();
  if (needs_no_escapes(text)) {
    text_ += '"';
    text_ += text;
    text_ += '"';
  } else {
    // Escapes, and the replacement of bytes that are not UTF-8, exactly as the writer does.
    dump_into(text_, nlohmann::json(text));
  }
  return *this;
}

JsonText& JsonText::number(std::int64_t number) {
  separate();
  append_integer(text_, number);
  return *this;
}

JsonText& JsonText::number(std::uint64_t number) {
  separate();
  append_integer(text_, number);
  return *this;
}

JsonText& JsonText::number(double number) {
  separate();
  // The writer's own shortest form ("0.5", "1.0", "1e-05"); rare enough in lists to not matter.
  dump_into(text_, nlohmann::json(number));
  return *this;
}

JsonText& JsonText::boolean(bool flag) {
  separate();
  text_ += flag ? "true" : "false";
  return *this;
}

ApiResponse JsonText::response(int status) && {
  ApiResponse response;
  response.status = status;
  response.raw = std::move(text_);
  response.content_type = "application/json; charset=utf-8";
  return response;
}

}  // namespace tarvel::sim::cluster
