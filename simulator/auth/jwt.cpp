/*
 * Builds and checks three-part tokens. Signing encodes header and claims, joins them with a dot
 * and appends the encoded MAC of that text. Verifying goes through form, algorithm, signature,
 * claims and expiry in that order, so claims are parsed only once the signature matches. Both
 * directions share one MAC routine, keyed with the secret fixed at construction.
 */
#include "simulator/auth/jwt.hpp"

#include <array>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace tarvel::sim {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int decode_char(char c) {
  auto pos = kAlphabet.find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

const nlohmann::json& header() {
  static const nlohmann::json kHeader = {{"alg", "HS256"}, {"typ", "JWT"}};
  return kHeader;
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of four; no padding is written, so the result may be up to two
  // characters shorter.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : bytes) {
    buffer = (buffer << 8U) | static_cast<unsigned char>(c);
    bits += 8;
    // At most 4 bits wait between bytes, so old bits shifted out of the buffer have already been
    // written. "Hi" (0x48 0x69) gives the values 18 and 6 here, then 36 from its last four bits
    // padded with two zeros: "SGk".
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(buffer >> static_cast<unsigned>(bits)) & 0x3FU]);
    }
  }
  if (bits > 0) {
    out.push_back(kAlphabet[(buffer << static_cast<unsigned>(6 - bits)) & 0x3FU]);
  }
  return out;
}

std::expected<std::string, std::string> base64url_decode(std::string_view text) {
  // One character left over after groups of four carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) {
    return std::unexpected("invalid base64url length");
  }
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value = decode_char(c);
    // Padding with "=" ends here too, since it is not in the alphabet.
    if (value < 0) {
      return std::unexpected("invalid base64url character");
    }
    buffer = (buffer << 6U) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> static_cast<unsigned>(bits)) & 0xFFU));
    }
  }
  // The bits of the last character that make no byte must be zero: otherwise several texts
  // would stand for the same bytes, and a token would have more than one valid spelling.
  if ((buffer & ((1U << static_cast<unsigned>(bits)) - 1U)) != 0) {
    // "SGk" decodes to "Hi", but "SGl" has one of its two spare bits set and is refused.
    return std::unexpected("non-canonical base64url");
  }
  return out;
}

JwtSigner::JwtSigner(std::string secret) : secret_(std::move(secret)) {
  // HMAC would accept an empty key and still produce signatures, so construction fails instead.
  if (secret_.empty()) {
    throw std::invalid_argument("token signing secret is empty");
  }
}

std::string JwtSigner::mac(std::string_view signing_input) const {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
       reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size(),
       digest.data(), &length);
  // The digest is raw bytes that may include zeros, hence the explicit length; SHA-256 fills 32
  // bytes of the larger array.
  return {reinterpret_cast<const char*>(digest.data()), length};
}

std::string JwtSigner::sign(const nlohmann::json& claims) const {
  // dump() throws if a claim string is not valid UTF-8.
  std::string input = base64url_encode(header().dump()) + "." + base64url_encode(claims.dump());
  return input + "." + base64url_encode(mac(input));
}

std::expected<nlohmann::json, std::string> JwtSigner::verify(std::string_view token,
                                                             std::int64_t now_seconds) const {
  auto first = token.find('.');
  // Without a first dot the second search is skipped, because npos + 1 would wrap to 0 and search
  // from the start.
  auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return std::unexpected("malformed token");
  }
  auto header_bytes = base64url_decode(token.substr(0, first));
  auto claim_bytes = base64url_decode(token.substr(first + 1, second - first - 1));
  auto signature = base64url_decode(token.substr(second + 1));
  if (!header_bytes || !claim_bytes || !signature) {
    return std::unexpected("malformed token");
  }
  // With exceptions off, bad JSON yields a discarded value, which the is_object() test below turns
  // away.
  auto parsed_header = nlohmann::json::parse(*header_bytes, nullptr, false);
  // Compared as JSON values: a header whose "alg" is not a string is refused like any other.
  const auto alg = parsed_header.find("alg");
  if (!parsed_header.is_object() || alg == parsed_header.end() || *alg != "HS256") {
    return std::unexpected("unsupported token algorithm");
  }
  // The MAC covers the text exactly as received, not re-serialised JSON, whose key order or
  // spacing could differ from what was signed.
  if (!same_secret(*signature, mac(token.substr(0, second)))) {
    return std::unexpected("bad token signature");
  }
  auto claims = nlohmann::json::parse(*claim_bytes, nullptr, false);
  if (!claims.is_object()) {
    return std::unexpected("malformed token claims");
  }
  auto exp = claims.find("exp");
  if (exp == claims.end() || !exp->is_number()) {
    return std::unexpected("token without expiry");
  }
  // Compared as doubles so that a fractional exp works; an exp of 1000 is already refused when
  // now_seconds is 1000.
  if (exp->get<double>() <= static_cast<double>(now_seconds)) {
    return std::unexpected("token expired");
  }
  return claims;
}

bool same_secret(std::string_view a, std::string_view b) {
  // The size test must come first: CRYPTO_memcmp reads a.size() bytes from both sides.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    // Throwing keeps the zero-filled buffer from being used as if it were random.
    throw std::runtime_error("no random bytes from OpenSSL");
  }
  return bytes;
}

std::string random_hex(std::size_t count) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  for (char c : random_bytes(count)) {
    // char may be signed, and a negative value would index outside kHex. Byte 0xA7 becomes "a7",
    // so the result is twice as long as count.
    auto byte = static_cast<unsigned char>(c);
    out.push_back(kHex[byte >> 4U]);
    out.push_back(kHex[byte & 0x0FU]);
  }
  return out;
}

}  // namespace tarvel::sim
