#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/Clock.h"
#include "backend/IdTokenCodec.h"
#include "backend/PasswordHasher.h"
#include "backend/SessionFile.h"
#include "backend/Storage.h"

namespace backend {

// Accounts over a storage, run on the worker thread: registration (with the user's two state
// documents), password sign-in, sessions kept in the profile's session file, and ID tokens.
class AccountService {
 public:
  static constexpr std::size_t kMinPasswordLength = 6;
  static constexpr std::size_t kMaxPasswordBytes = 1024;
  static constexpr std::int64_t kTokenLifetimeSeconds = 3600;
  // How far in the future a token's "issued at" may lie (the issuer's clock running ahead).
  static constexpr std::int64_t kIssuedAtToleranceSeconds = 60;
  static constexpr std::int64_t kDefaultStartingBalance = 1000;
  static constexpr const char* kStartingBalanceSetting = "starting_balance";

  struct SignedIn {
    std::string userId;
    std::string email;
    std::string sessionId;  // empty when no session was started
  };

  AccountService(Storage& storage, Clock clock, PasswordHasher::Cost cost, SessionFile sessionFile)
      : storage_(storage), clock_(std::move(clock)), cost_(cost), sessionFile_(std::move(sessionFile)) {}

  Result<SignedIn> Register(const std::string& email, const std::string& password, bool startSession);
  // One error for an unknown e-mail and a wrong password, so neither is revealed.
  Result<SignedIn> SignIn(const std::string& email, const std::string& password);
  // The sign-in kept in the profile, when it is still valid.
  std::optional<SignedIn> Restore();
  void EndSession(const std::string& sessionId);

  Result<std::string> IssueToken(const std::string& userId);
  // Signature by a key of this store, not expired, and the account still exists.
  Result<TokenClaims> Verify(const std::string& token);

  Result<std::int64_t> StartingBalance();

 private:
  Result<SignedIn> StartSession(const AccountRecord& account);
  Result<SigningKey> Key();
  std::int64_t NowMicros() const;

  Storage& storage_;
  Clock clock_;
  PasswordHasher::Cost cost_;
  SessionFile sessionFile_;
  std::optional<SigningKey> key_;
};

}  // namespace backend
