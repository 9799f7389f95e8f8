#pragma once

#include <cstdint>
#include <string>

#include "backend/Result.h"
#include "backend/StorageRecords.h"

namespace backend {

// What an ID token says: who, since and until when (seconds since the epoch), and which key
// signed it.
struct TokenClaims {
  std::string userId;
  std::string email;
  std::int64_t issuedAt = 0;
  std::int64_t expiresAt = 0;
  std::string keyId;
};

// ID tokens: base64url(JSON claims) "." base64url(Ed25519 signature of the first part).
class IdTokenCodec {
 public:
  static constexpr std::size_t kMaxTokenBytes = 4096;

  static SigningKey NewKey();
  static std::string Sign(const TokenClaims& claims, const SigningKey& key);
  // Reads the claims without trusting them; fails for anything that is not a token's shape.
  static Result<TokenClaims> ReadClaims(const std::string& token);
  static bool HasValidSignature(const std::string& token, const std::vector<unsigned char>& publicKey);
};

}  // namespace backend
