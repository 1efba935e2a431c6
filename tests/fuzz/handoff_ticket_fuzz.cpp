// Launcher tickets from links and later launches: anything accepted is a well-formed ticket.

#include "core/deeplink/deeplink_parsing.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto ticket = tarvel::deeplink::parse_handoff_ticket(tarvel::fuzz::as_text(data, size));
  if (ticket) {
    tarvel::fuzz::require(tarvel::deeplink::is_handoff_ticket(*ticket),
                          "an accepted ticket is 40 hex digits");
  }
  return 0;
}
