#pragma once

#include <cstdint>
#include <string>

namespace backend {

// An account as the operator's tool lists it.
struct AccountInfo {
  std::string userId;
  std::string email;
};

// A service credential as listed: never its secret.
struct CredentialInfo {
  std::string id;
  std::string name;
  std::int64_t createdMicros = 0;
};

}  // namespace backend
