#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "backend/Clock.h"
#include "backend/IdTokenCodec.h"
#include "backend/PasswordHasher.h"
#include "backend/Storage.h"

namespace backend {

// Accounts over a storage, run on the storage's thread: registration (with the user's two state
// documents), password sign-in, sessions (an id and a secret the caller keeps; the storage
// keeps only the secret's hash) and ID tokens.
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
    std::string sessionId;      // empty when no session was started
    std::string sessionSecret;  // base64; the caller keeps it, the storage only its hash
  };

  AccountService(Storage& storage, Clock clock, PasswordHasher::Cost cost) : storage_(storage), clock_(std::move(clock)), cost_(cost) {}

  Result<SignedIn> Register(const std::string& email, const std::string& password, bool startSession);
  // One error for an unknown e-mail and a wrong password, so neither is revealed.
  Result<SignedIn> SignIn(const std::string& email, const std::string& password);

  // The steps of the two above, for a caller that hashes on another thread than the storage's:
  // the normalised e-mail of an acceptable new account; the account made from a hash; the
  // account of an e-mail; a session for an account whose password was verified.
  static Result<std::string> CheckNewAccount(const std::string& email, const std::string& password);
  Result<SignedIn> CreateAccount(const std::string& normalizedEmail, const std::string& passwordHash, bool startSession);
  Result<std::optional<AccountRecord>> FindByEmail(const std::string& email);
  Result<SignedIn> StartSession(const AccountRecord& account);
  static Error WrongCredentials();
  PasswordHasher::Cost cost() const { return cost_; }
  // The session's sign-in when the secret is the session's own and its user still exists;
  // otherwise "Unauthenticated: ...".
  Result<SignedIn> Resume(const std::string& sessionId, const std::string& secret);
  // Ends the session when the secret is its own.
  Result<void> EndSession(const std::string& sessionId, const std::string& secret);

  Result<std::string> IssueToken(const std::string& userId);
  // A token's times against `now` (seconds since the epoch): not expired, not issued ahead of it.
  static Result<void> CheckTimes(const TokenClaims& claims, std::int64_t now);
  // Signature by a key of this store, not expired, and the account still exists.
  Result<TokenClaims> Verify(const std::string& token);

  // The key that verifies tokens signed now (made on first use).
  Result<SigningKey> CurrentKey() { return Key(); }

  Result<std::int64_t> StartingBalance();

 private:
  Result<SigningKey> Key();
  std::int64_t NowMicros() const;

  Storage& storage_;
  Clock clock_;
  PasswordHasher::Cost cost_;
  std::optional<SigningKey> key_;
  std::map<std::string, SigningKey> verifyingKeys_;  // by key id, as found
};

}  // namespace backend
