/*
 * Writes JSON straight into one growing string and decides each comma from the last character
 * already there, so it keeps no stack of open containers. Integers, structure and plain ASCII
 * strings are appended directly; doubles, other strings and whole documents go through one
 * serializer that appends to the same string. Callers pair the begin and end calls and order the
 * keys themselves, and finish with response, which moves the text out.
 */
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

template <typename Integer>
void append_integer(std::string& out, Integer number) {
  // The longest 64-bit values take 20 characters, sign included, so the conversion fits. It writes
  // no terminator, hence the append up to its end pointer.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

}  // namespace

JsonText::Writer& JsonText::writer() {
  if (!writer_) {
    writer_.emplace(nlohmann::detail::output_adapter<char, std::string>(text_), ' ',
                    nlohmann::json::error_handler_t::replace);
  }
  return *writer_;
}

// Adds no comma, so it fits after a key or raw text; item is the form for list elements.
JsonText& JsonText::value(const nlohmann::json& value) {
  writer().dump(value, false, false, 0);
  return *this;
}

JsonText& JsonText::item(const nlohmann::json& value) {
  separate();
  return this->value(value);
}

void JsonText::separate() {
  if (text_.empty())
    return;
  // After `[1` the last character is a digit and a comma is due; after `"a":` none is. A finished
  // string ends in a quote, so brackets inside its text cannot mislead this test.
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
    writer().dump(nlohmann::json(text), false, false, 0);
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
  // The writer's own shortest form ("0.5", "1.0", "1e-05").
  writer().dump(nlohmann::json(number), false, false, 0);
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
