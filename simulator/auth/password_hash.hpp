#pragma once
// Salted PBKDF2-HMAC-SHA256 password hashes; only these are kept in memory.

#include <string>
#include <string_view>

namespace tarvel::sim {

struct PasswordHash {
  std::string salt;    // 16 random bytes
  std::string digest;  // 32 bytes
  int iterations = 0;

  static PasswordHash create(std::string_view password, int iterations = kDefaultIterations);
  // Compares in constant time.
  bool matches(std::string_view password) const;

  // Enough to slow guessing, few enough that sign-in stays quick in tests and benchmarks.
  static constexpr int kDefaultIterations = 20000;
};

}  // namespace tarvel::sim
