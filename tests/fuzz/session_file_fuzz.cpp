// The session file reader on any bytes: an accepted file serialises, and the written form
// reads back to the same session.

#include "core/session/session.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tarvel::fuzz::require;
  const auto session = tarvel::session::parse_session(tarvel::fuzz::as_text(data, size));
  if (!session) {
    return 0;
  }
  const auto written = tarvel::session::serialize_session(*session);
  require(written.has_value(), "an accepted session serialises");
  const auto again = tarvel::session::parse_session(*written);
  require(again.has_value(), "the written file reads back");
  require(*again == *session, "the written file reads back to the same session");
  return 0;
}
