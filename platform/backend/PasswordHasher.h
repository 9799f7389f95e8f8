#pragma once

#include <cstddef>
#include <string>

#include "backend/Result.h"

namespace backend {

// Argon2id password hashes in libsodium's self-describing string form, so a hash made with
// one cost still verifies after the cost setting changes.
class PasswordHasher {
 public:
  struct Cost {
    unsigned long long operations;
    std::size_t memoryBytes;
    static Cost Interactive();  // the production default
    static Cost Minimal();      // for tests: the least libsodium allows
  };

  static Result<std::string> Hash(const std::string& password, Cost cost);
  static bool Verify(const std::string& hash, const std::string& password);
};

}  // namespace backend
