// The write arguments of the session store (what the console sends with a session write,
// guard included) read from any JSON text.

#include "core/json/strict_json.hpp"
#include "core/session/session_store.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto args = tarvel::json::parse_strict(tarvel::fuzz::as_text(data, size));
  if (!args) {
    return 0;
  }
  const auto request = tarvel::session::parse_session_write_request(*args);
  if (request) {
    tarvel::fuzz::require(args->is_object(), "only an object gives write arguments");
  }
  return 0;
}
