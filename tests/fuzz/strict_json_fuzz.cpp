// The strict JSON reader on any bytes (deep nesting, repeated keys, invalid UTF-8): what it
// accepts can be written out and read back to the same value.

#include "core/json/strict_json.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = tarvel::json::parse_strict(tarvel::fuzz::as_text(data, size));
  if (!value) {
    return 0;
  }
  const std::string written = value->dump();
  const auto again = tarvel::json::parse_strict(written);
  tarvel::fuzz::require(again.has_value(), "written JSON reads back");
  tarvel::fuzz::require(*again == *value, "written JSON reads back to the same value");
  return 0;
}
