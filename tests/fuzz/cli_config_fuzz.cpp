// The command-line tool's configuration file on any bytes: an accepted file serialises,
// and the written form reads back to the same configuration.

#include "core/cli_config/cli_config.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tarvel::fuzz::require;
  const auto config = tarvel::cli_config::parse_cli_config(tarvel::fuzz::as_text(data, size));
  if (!config) {
    return 0;
  }
  const auto written = tarvel::cli_config::serialize_cli_config(*config);
  require(written.has_value(), "an accepted configuration serialises");
  const auto again = tarvel::cli_config::parse_cli_config(*written);
  require(again.has_value() && *again == *config, "the written file reads back the same");
  return 0;
}
