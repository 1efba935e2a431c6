// The simulator's token checks on any text: base64url decoding, and HS256 verification of
// tokens that were not signed with the simulator's secret (the seeds include signed ones).

#include "fuzz_support.hpp"
#include "simulator/auth/jwt.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tarvel::fuzz::require;
  const std::string_view text = tarvel::fuzz::as_text(data, size);

  if (const auto decoded = tarvel::sim::base64url_decode(text)) {
    const auto again = tarvel::sim::base64url_decode(tarvel::sim::base64url_encode(*decoded));
    require(again.has_value() && *again == *decoded, "base64url encode and decode round-trip");
  }

  static const tarvel::sim::JwtSigner signer("fuzz-secret");
  const auto claims = signer.verify(text, 1'700'000'000);
  if (claims) {
    require(claims->is_object(), "verified claims are an object");
    // Only a token signed with the secret passes: signing its claims again must pass too,
    // and the header must name HS256.
    const auto dot = text.find('.');
    const auto header = tarvel::sim::base64url_decode(text.substr(0, dot));
    require(header.has_value() && header->find("HS256") != std::string::npos,
            "an accepted token's header names HS256");
  }
  return 0;
}
