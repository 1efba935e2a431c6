/*
 * Derives a digest from password and salt with PBKDF2; checking a password repeats the derivation
 * and compares the results.
 */
#include "simulator/auth/password_hash.hpp"

#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "simulator/auth/jwt.hpp"

namespace tarvel::sim {
namespace {

std::string derive(std::string_view password, const std::string& salt, int iterations) {
  std::string digest(32, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(digest.size()),
                        reinterpret_cast<unsigned char*>(digest.data())) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return digest;
}

}  // namespace

PasswordHash PasswordHash::create(std::string_view password, int iterations) {
  PasswordHash hash;
  // A fresh salt for each hash makes equal passwords produce different digests.
  hash.salt = random_bytes(16);
  hash.iterations = iterations;
  hash.digest = derive(password, hash.salt, iterations);
  return hash;
}

bool PasswordHash::matches(std::string_view password) const {
  // Uses the salt and iteration count stored with the hash, so changing the default count leaves
  // existing hashes usable. An unequal digest size answers false before any bytes are compared.
  std::string candidate = derive(password, salt, iterations);
  return candidate.size() == digest.size() &&
         CRYPTO_memcmp(candidate.data(), digest.data(), digest.size()) == 0;
}

}  // namespace tarvel::sim
