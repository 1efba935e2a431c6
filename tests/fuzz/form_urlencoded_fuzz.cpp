// application/x-www-form-urlencoded on any bytes: names and values always come out as
// well-formed UTF-8 (ill-formed bytes become U+FFFD), whatever the escapes spell.

#include "core/url/form_urlencoded.hpp"
#include "core/url/percent_encoding.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto& [name, value] :
       tarvel::url::parse_form_urlencoded(tarvel::fuzz::as_text(data, size))) {
    tarvel::fuzz::require(tarvel::url::is_valid_utf8(name) && tarvel::url::is_valid_utf8(value),
                          "decoded pairs are UTF-8");
  }
  return 0;
}
