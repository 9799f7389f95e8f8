#include "backend/AccountService.h"

#include <sodium.h>

#include "backend/AccessRules.h"
#include "backend/Base64.h"
#include "backend/EmailAddress.h"
#include "backend/RandomIds.h"
#include "backend/ValueCodec.h"

namespace backend {

namespace {

std::vector<unsigned char> SecretHash(const std::vector<unsigned char>& secret) {
  std::vector<unsigned char> hash(crypto_generichash_BYTES);
  crypto_generichash(hash.data(), hash.size(), secret.data(), secret.size(), nullptr, 0);
  return hash;
}

// The first `limit` characters of valid UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t limit) {
  std::size_t count = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == limit) break;
  }
  return text.substr(0, i);
}

Error WrongCredentials() { return MakeError(ErrorCode::Unauthenticated, "wrong e-mail or password"); }

}  // namespace

std::int64_t AccountService::NowMicros() const { return Timestamp::FromTimePoint(clock_()).micros(); }

Result<std::int64_t> AccountService::StartingBalance() {
  auto setting = storage_.ReadSetting(kStartingBalanceSetting);
  if (!setting) return setting.error();
  if (!setting.value() || setting.value()->type() != Value::Type::Integer) return kDefaultStartingBalance;
  return setting.value()->asInteger();
}

Result<AccountService::SignedIn> AccountService::Register(const std::string& email, const std::string& password, bool startSession) {
  auto normalized = EmailAddress::Validate(email);
  if (!normalized) return normalized.error();
  if (!ValueCodec::IsValidUtf8(password) || ValueCodec::CodePointCount(password) < kMinPasswordLength) {
    return MakeError(ErrorCode::InvalidArgument, "the password must have at least 6 characters");
  }
  if (password.size() > kMaxPasswordBytes) return MakeError(ErrorCode::InvalidArgument, "the password is too long");
  auto balance = StartingBalance();
  if (!balance) return balance.error();
  auto hash = PasswordHasher::Hash(password, cost_);
  if (!hash) return hash.error();

  const AccountRecord account{RandomIds::NewId(28), normalized.value(), hash.value(), NowMicros()};
  const ResourcePath states = ResourcePath().Child("users").Child(account.userId).Child("states");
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
  if (auto created = storage_.CreateAccount(account, documents); !created) return created.error();
  if (!startSession) return SignedIn{account.userId, account.email, {}};
  return StartSession(account);
}

Result<AccountService::SignedIn> AccountService::SignIn(const std::string& email, const std::string& password) {
  auto account = storage_.FindAccountByEmail(EmailAddress::Normalize(email));
  if (!account) return account.error();
  if (!account.value() || !PasswordHasher::Verify(account.value()->passwordHash, password)) return WrongCredentials();
  return StartSession(*account.value());
}

Result<AccountService::SignedIn> AccountService::StartSession(const AccountRecord& account) {
  const auto secret = RandomIds::Bytes(32);
  const SessionRecord session{RandomIds::NewId(24), account.userId, SecretHash(secret), NowMicros()};
  if (auto saved = storage_.SaveSession(session); !saved) return saved.error();
  if (auto written = sessionFile_.Write(SessionFile::Contents{session.sessionId, Base64::Encode(secret.data(), secret.size(), Base64::Alphabet::Standard)}); !written) return written.error();
  return SignedIn{account.userId, account.email, session.sessionId};
}

std::optional<AccountService::SignedIn> AccountService::Restore() {
  const auto kept = sessionFile_.Read();
  if (!kept) return std::nullopt;
  const auto secret = Base64::Decode(kept->secret, Base64::Alphabet::Standard);
  auto session = storage_.FindSession(kept->sessionId);
  if (!secret || !session || !session.value() || session.value()->secretHash.size() != crypto_generichash_BYTES ||
      sodium_memcmp(session.value()->secretHash.data(), SecretHash(*secret).data(), crypto_generichash_BYTES) != 0) {
    return std::nullopt;
  }
  auto account = storage_.FindAccountById(session.value()->userId);
  if (!account || !account.value()) return std::nullopt;
  return SignedIn{account.value()->userId, account.value()->email, kept->sessionId};
}

void AccountService::EndSession(const std::string& sessionId) {
  if (!sessionId.empty()) storage_.DeleteSession(sessionId);
  sessionFile_.Remove();
}

Result<SigningKey> AccountService::Key() {
  if (key_) return *key_;
  const SigningKey candidate = IdTokenCodec::NewKey();
  auto key = storage_.CurrentSigningKey(&candidate);
  if (!key) return key.error();
  if (!key.value()) return MakeError(ErrorCode::Internal, "no signing key");
  key_ = *key.value();
  return *key_;
}

Result<std::string> AccountService::IssueToken(const std::string& userId) {
  auto account = storage_.FindAccountById(userId);
  if (!account) return account.error();
  if (!account.value()) return MakeError(ErrorCode::Unauthenticated, "the account no longer exists");
  auto key = Key();
  if (!key) return key.error();
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
  return IdTokenCodec::Sign(TokenClaims{userId, account.value()->email, now, now + kTokenLifetimeSeconds, key.value().keyId}, key.value());
}

Result<TokenClaims> AccountService::Verify(const std::string& token) {
  auto claims = IdTokenCodec::ReadClaims(token);
  if (!claims) return claims.error();
  auto key = storage_.FindSigningKey(claims.value().keyId);
  if (!key) return key.error();
  if (!key.value()) return MakeError(ErrorCode::Unauthenticated, "the ID token was signed by an unknown key");
  if (!IdTokenCodec::HasValidSignature(token, key.value()->publicKey)) return MakeError(ErrorCode::Unauthenticated, "the ID token's signature is not valid");
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
  if (now >= claims.value().expiresAt) return MakeError(ErrorCode::Unauthenticated, "the ID token has expired");
  // Clocks of machines differ a little; a token from further ahead was not issued by this store.
  if (claims.value().issuedAt > now + kIssuedAtToleranceSeconds) {
    return MakeError(ErrorCode::Unauthenticated, "the ID token was issued in the future");
  }
  auto account = storage_.FindAccountById(claims.value().userId);
  if (!account) return account.error();
  if (!account.value()) return MakeError(ErrorCode::Unauthenticated, "the account no longer exists");
  return claims;
}

}  // namespace backend
