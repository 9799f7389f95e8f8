/*
 * Wraps libsodium's password hashing, with the cost chosen when hashing and read back from the
 * hash when verifying.
 */
#include "backend/PasswordHasher.h"

#include <sodium.h>

namespace backend {

PasswordHasher::Cost PasswordHasher::Cost::Interactive() {
  return Cost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHasher::Cost PasswordHasher::Cost::Minimal() { return Cost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

Result<std::string> PasswordHasher::Hash(const std::string& password, Cost cost) {
  char hash[crypto_pwhash_STRBYTES];
  // Each call draws a fresh salt, so hashing one password twice gives different strings; compare
  // through Verify, never by equality. The length is passed, so zero bytes count.
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), cost.operations, cost.memoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return MakeError(ErrorCode::Unavailable, "not enough memory to hash the password");
  }
  return std::string(hash);
}

bool PasswordHasher::Verify(const std::string& hash, const std::string& password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace backend
