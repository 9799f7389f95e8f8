/*
 * Creates accounts, signs users in, and issues and checks ID tokens, all against one Storage.
 * Registration checks the input, hashes the password and stores the account with its two state
 * documents; sign-in looks the account up and verifies the password. Either can end in
 * StartSession, whose id and secret Resume later turns back into a signed-in user. Tokens are
 * signed with a key that is loaded once, and verifying keys are cached as they are met. These
 * caches have no lock, so calls that use them must stay on one thread.
 */
#include "backend/AccountService.h"

#include <sodium.h>

#include "backend/AccessRules.h"
#include "backend/Base64.h"
#include "backend/EmailAddress.h"
#include "backend/RandomIds.h"
#include "backend/ValueCodec.h"

namespace backend {

namespace {

// A fast, unkeyed hash meant for the generated session secrets; passwords go through
// PasswordHasher instead.
std::vector<unsigned char> SecretHash(const std::vector<unsigned char>& secret) {
  std::vector<unsigned char> hash(crypto_generichash_BYTES);
  crypto_generichash(hash.data(), hash.size(), secret.data(), secret.size(), nullptr, 0);
  return hash;
}

// The first `limit` characters of valid UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t limit) {
  std::size_t count = 0, i = 0;
  for (; i < text.size(); ++i) {
    // Continuation bytes (10xxxxxx) are not counted, so the cut never splits a character. For "a",
    // a two-byte letter and "b" with limit 2, the loop stops at "b" with i = 3 and keeps the first
    // two characters.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == limit) break;
  }
  return text.substr(0, i);
}

}  // namespace

std::int64_t AccountService::NowMicros() const { return Timestamp::FromTimePoint(clock_()).micros(); }

Result<std::int64_t> AccountService::StartingBalance() {
  auto setting = storage_.ReadSetting(kStartingBalanceSetting);
  if (!setting) return setting.error();
  // A setting that is absent or not an integer falls back to the default of 1000; only a failed
  // read is an error.
  if (!setting.value() || setting.value()->type() != Value::Type::Integer) return kDefaultStartingBalance;
  return setting.value()->asInteger();
}

Error AccountService::WrongCredentials() { return MakeError(ErrorCode::Unauthenticated, "wrong e-mail or password"); }

Result<std::string> AccountService::CheckNewAccount(const std::string& email, const std::string& password) {
  auto normalized = EmailAddress::Validate(email);
  if (!normalized) return normalized.error();
  // The minimum counts characters while the maximum below counts bytes, so six two-byte letters,
  // 12 bytes, are long enough.
  if (!ValueCodec::IsValidUtf8(password) || ValueCodec::CodePointCount(password) < kMinPasswordLength) {
    return MakeError(ErrorCode::InvalidArgument, "the password must have at least 6 characters");
  }
  if (password.size() > kMaxPasswordBytes) return MakeError(ErrorCode::InvalidArgument, "the password is too long");
  return normalized;
}

Result<AccountService::SignedIn> AccountService::Register(const std::string& email, const std::string& password, bool startSession) {
  auto normalized = CheckNewAccount(email, password);
  if (!normalized) return normalized.error();
  auto hash = PasswordHasher::Hash(password, cost_);
  if (!hash) return hash.error();
  return CreateAccount(normalized.value(), hash.value(), startSession);
}

Result<std::optional<AccountRecord>> AccountService::FindByEmail(const std::string& email) {
  return storage_.FindAccountByEmail(EmailAddress::Normalize(email));
}

// Expects an e-mail that has passed CheckNewAccount and a finished password hash; neither is
// checked again here.
Result<AccountService::SignedIn> AccountService::CreateAccount(const std::string& normalizedEmail, const std::string& passwordHash,
                                                               bool startSession) {
  auto balance = StartingBalance();
  if (!balance) return balance.error();
  const AccountRecord account{RandomIds::NewId(28), normalizedEmail, passwordHash, NowMicros()};
  const ResourcePath states = ResourcePath().Child("users").Child(account.userId).Child("states");
  // Cut to the same limit that AccessRules puts on a user's own edits: a local part of 30
  // characters keeps its first 20.
  const std::string nickname = FirstCharacters(EmailAddress::LocalPart(account.email), AccessRules::kMaxNicknameLength);
  const std::vector<WriteOperation> documents{
      WriteOperation{WriteOperation::Kind::Set, states.Child("editable"), Map{{"nickname", nickname}, {"avatar", 0}}, {}},
      WriteOperation{WriteOperation::Kind::Set, states.Child("readonly"),
                     Map{{"email", account.email},
                         {"balance", balance.value()},
                         {"activeGame", nullptr},
                         {"gamesPlayed", Array{}},
                         {"gamesPlayedCount", 0},
                         {"gamesWonCount", 0},
                         {"isBanned", false},
                         {"isChatBlocked", false}},
                     {}}};
  // The account and its documents go to the storage in one call. If starting the session fails
  // afterwards, the caller gets that error but the account remains and can be signed in to.
  if (auto created = storage_.CreateAccount(account, documents); !created) return created.error();
  if (!startSession) return SignedIn{account.userId, account.email, {}, {}};
  return StartSession(account);
}

Result<AccountService::SignedIn> AccountService::SignIn(const std::string& email, const std::string& password) {
  auto account = FindByEmail(email);
  if (!account) return account.error();
  if (!account.value() || !PasswordHasher::Verify(account.value()->passwordHash, password)) return WrongCredentials();
  return StartSession(*account.value());
}

Result<AccountService::SignedIn> AccountService::StartSession(const AccountRecord& account) {
  const auto secret = RandomIds::Bytes(32);
  // Only the hash is saved; the secret itself leaves in the returned value and cannot be read back
  // later. Saving comes first, so no caller receives a session that failed to be stored.
  const SessionRecord session{RandomIds::NewId(24), account.userId, SecretHash(secret), NowMicros()};
  if (auto saved = storage_.SaveSession(session); !saved) return saved.error();
  return SignedIn{account.userId, account.email, session.sessionId, Base64::Encode(secret.data(), secret.size(), Base64::Alphabet::Standard)};
}

Result<AccountService::SignedIn> AccountService::Resume(const std::string& sessionId, const std::string& secretText) {
  // Shared by a malformed secret, an unknown session, a wrong secret and a vanished user, so the
  // caller cannot tell them apart. Storage failures keep their own error.
  const Error unknown = MakeError(ErrorCode::Unauthenticated, "the session is not valid");
  const auto secret = Base64::Decode(secretText, Base64::Alphabet::Standard);
  if (!secret || sessionId.empty()) return unknown;
  auto session = storage_.FindSession(sessionId);
  if (!session) return session.error();
  // The size test must come before sodium_memcmp, which reads the full hash length from both
  // buffers. That comparison takes the same time wherever the bytes differ.
  if (!session.value() || session.value()->secretHash.size() != crypto_generichash_BYTES ||
      sodium_memcmp(session.value()->secretHash.data(), SecretHash(*secret).data(), crypto_generichash_BYTES) != 0) {
    return unknown;
  }
  auto account = storage_.FindAccountById(session.value()->userId);
  if (!account) return account.error();
  if (!account.value()) return unknown;
  return SignedIn{account.value()->userId, account.value()->email, sessionId, secretText};
}

Result<void> AccountService::EndSession(const std::string& sessionId, const std::string& secret) {
  // Resume does the checking, so any failure there leaves the session stored.
  auto session = Resume(sessionId, secret);
  if (!session) return session.error();
  return storage_.DeleteSession(sessionId);
}

Result<SigningKey> AccountService::Key() {
  if (key_) return *key_;
  const SigningKey candidate = IdTokenCodec::NewKey();
  // The new key is only a proposal: tokens are signed with whatever key the storage returns, and
  // that one is kept for later calls.
  auto key = storage_.CurrentSigningKey(&candidate);
  if (!key) return key.error();
  if (!key.value()) return MakeError(ErrorCode::Internal, "no signing key");
  key_ = *key.value();
  return *key_;
}

Result<std::string> AccountService::IssueToken(const std::string& userId) {
  // Read afresh for each token, so the e-mail in the claims is the stored one and a removed
  // account gets no new tokens.
  auto account = storage_.FindAccountById(userId);
  if (!account) return account.error();
  if (!account.value()) return MakeError(ErrorCode::Unauthenticated, "the account no longer exists");
  auto key = Key();
  if (!key) return key.error();
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
  return IdTokenCodec::Sign(TokenClaims{userId, account.value()->email, now, now + kTokenLifetimeSeconds, key.value().keyId}, key.value());
}

Result<void> AccountService::CheckTimes(const TokenClaims& claims, std::int64_t now) {
  // The expiry second itself is already too late: a token issued at 1,000 expires at 4,600, so it
  // passes at 4,599 and fails at 4,600.
  if (now >= claims.expiresAt) return MakeError(ErrorCode::Unauthenticated, "the ID token has expired");
  // Clocks of machines differ a little; a token from further ahead was not issued by this store.
  if (claims.issuedAt > now + kIssuedAtToleranceSeconds) return MakeError(ErrorCode::Unauthenticated, "the ID token was issued in the future");
  return {};
}

Result<TokenClaims> AccountService::Verify(const std::string& token) {
  // The claims are read before the signature is checked because they name the key to check it
  // with; nothing else in them is used until then.
  auto claims = IdTokenCodec::ReadClaims(token);
  if (!claims) return claims.error();
  auto known = verifyingKeys_.find(claims.value().keyId);
  if (known == verifyingKeys_.end()) {
    // An unknown key id is not remembered, so it is looked up again each time, and a key stored
    // later will be found.
    auto key = storage_.FindSigningKey(claims.value().keyId);
    if (!key) return key.error();
    if (!key.value()) return MakeError(ErrorCode::Unauthenticated, "the ID token was signed by an unknown key");
    // Only the id and the public key are kept, which is all that checking a signature needs.
    known = verifyingKeys_.emplace(claims.value().keyId, SigningKey{key.value()->keyId, key.value()->publicKey, {}}).first;
  }
  if (!IdTokenCodec::HasValidSignature(token, known->second.publicKey)) return MakeError(ErrorCode::Unauthenticated, "the ID token's signature is not valid");
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
  if (auto live = CheckTimes(claims.value(), now); !live) return live.error();
  // Looked up on every call, so a token stops working once its account is gone, even before it
  // expires.
  auto account = storage_.FindAccountById(claims.value().userId);
  if (!account) return account.error();
  if (!account.value()) return MakeError(ErrorCode::Unauthenticated, "the account no longer exists");
  return claims;
}

}  // namespace backend
