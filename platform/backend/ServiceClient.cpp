/*
 * Speaks to the backend service over HTTP and keeps the signed-in session and the keys that verify
 * ID tokens. Requests pass through Call(), which adds the caller's authorization when asked and
 * turns failed replies into errors. SignIn(), Register() and Restore() end in Adopt(), which
 * stores session and token in memory and writes the session file; Authorization() later takes its
 * token from IdToken(), which refreshes it when needed. sessionMutex_ guards the session and
 * token, keysMutex_ the public keys, and account requests go out with authorize off because they
 * carry their own proof.
 */
#include "backend/ServiceClient.h"

#include <sodium.h>

#include "backend/Base64.h"
#include "backend/ServiceCredential.h"
#include "backend/UrlPath.h"
#include "backend/WireFormat.h"

namespace backend {

namespace {

using Json = nlohmann::json;
constexpr std::int64_t kTokenReuseMarginSeconds = 300;
// The shortest time between two key requests while some keys are held; without it, each token
// naming an unknown key would cause a request.
constexpr auto kKeysRefetchPause = std::chrono::seconds(5);

Error Garbled(const std::string& what) { return MakeError(ErrorCode::Internal, "the service's answer to " + what + " is not readable"); }

}  // namespace

ServiceClient::ServiceClient(ServiceEndpoint endpoint, std::chrono::milliseconds timeout, std::string credential, SessionFile sessionFile,
                             Clock clock)
    : http_(std::move(endpoint), timeout), credential_(std::move(credential)), sessionFile_(std::move(sessionFile)), clock_(std::move(clock)) {}

std::int64_t ServiceClient::NowSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
}

// Sends one request and returns its JSON. With authorize set it may first run a token request
// through IdToken(), whose own Call() leaves authorize off; that is what ends the recursion.
Result<ServiceClient::Json> ServiceClient::Call(const std::string& method, const std::string& target, const Json* body, bool authorize,
                                                bool retryable, bool patient) {
  std::string authorization;
  if (authorize) {
    auto header = Authorization();
    if (!header) return header.error();
    authorization = header.value();
  }
  auto reply = http_.Call(method, target, body != nullptr ? body->dump() : std::string(), authorization, retryable, patient);
  if (!reply) return reply.error();
  // An empty body counts as an empty object, so a success without content is not an error.
  auto json = reply.value().body.empty() ? Result<Json>(Json::object()) : WireFormat::Parse(reply.value().body);
  if (reply.value().status < 200 || reply.value().status >= 300) {
    // The status is judged before the JSON, so a 503 with an HTML body is reported from its status
    // and not as an unreadable answer.
    return WireFormat::ErrorFromJson(json ? json.value() : Json(), reply.value().status);
  }
  if (!json) return Garbled(target);
  return json;
}

// Returns a copy, so that callers can go on to make requests or call SignOut() without holding the
// lock.
std::optional<AccountService::SignedIn> ServiceClient::CurrentSession() {
  std::lock_guard lock(sessionMutex_);
  return session_;
}

// Yields "Service ..." for a service, an empty text when nobody is signed in, and "Bearer ..."
// otherwise. If the session ends between the two locks, IdToken() answers Unauthenticated.
Result<std::string> ServiceClient::Authorization() {
  if (isService()) return "Service " + credential_;
  if (!CurrentSession()) return std::string();
  auto token = IdToken(false);
  if (!token) return token.error();
  return "Bearer " + token.value();
}

Result<void> ServiceClient::CheckService() {
  auto status = Call("GET", "/v1/status", nullptr, false, true, false);
  if (!status) return status.error();
  return {};
}

// Takes over the session in a reply. All five texts and the token's claims are read before
// anything changes, so an unreadable reply leaves the current session as it was.
Result<AccountService::SignedIn> ServiceClient::Adopt(const Json& reply) {
  auto userId = WireFormat::Text(reply, "userId");
  auto email = WireFormat::Text(reply, "email");
  auto sessionId = WireFormat::Text(reply, "sessionId");
  auto secret = WireFormat::Text(reply, "sessionSecret");
  auto token = WireFormat::Text(reply, "idToken");
  if (!userId || !email || !sessionId || !secret || !token) return Garbled("a sign-in");
  auto claims = IdTokenCodec::ReadClaims(token.value());
  if (!claims) return Garbled("a sign-in");
  // Another session is ended first: SignOut() clears the memory and removes the file, so running
  // it after the lines below would erase the new session. It must also run outside the lock, which
  // it takes itself.
  if (const auto current = CurrentSession(); current && current->sessionId != sessionId.value()) SignOut();
  const AccountService::SignedIn adopted{userId.value(), email.value(), sessionId.value(), secret.value()};
  {
    std::lock_guard lock(sessionMutex_);
    session_ = adopted;
    token_ = token.value();
    tokenExpiresAt_ = claims.value().expiresAt;
  }
  if (auto written = sessionFile_.Write(SessionFile::Contents{sessionId.value(), secret.value()}); !written) return written.error();
  return adopted;
}

std::optional<AccountService::SignedIn> ServiceClient::Restore() {
  const auto kept = sessionFile_.Read();
  if (!kept) return std::nullopt;
  const Json body{{"sessionId", kept->sessionId}, {"sessionSecret", kept->secret}};
  auto reply = Call("POST", "/v1/accounts/token", &body, false, true);
  if (!reply) {
    // A session the service refused is gone for good; one it could not be asked about stays.
    if (reply.error().code == ErrorCode::Unauthenticated) sessionFile_.Remove();
    return std::nullopt;
  }
  // The kept id and secret are put into the token reply, because Adopt() wants them in the same
  // shape as a sign-in's reply.
  Json full = reply.value();
  full["sessionId"] = kept->sessionId;
  full["sessionSecret"] = kept->secret;
  auto adopted = Adopt(full);
  if (!adopted) return std::nullopt;
  return adopted.value();
}

Result<AccountService::SignedIn> ServiceClient::SignIn(const std::string& email, const std::string& password) {
  const Json body{{"email", email}, {"password", password}};
  auto reply = Call("POST", "/v1/accounts/signin", &body, false, false);
  if (!reply) return reply.error();
  return Adopt(reply.value());
}

Result<AccountService::SignedIn> ServiceClient::Register(const std::string& email, const std::string& password) {
  const Json body{{"email", email}, {"password", password}};
  auto reply = Call("POST", "/v1/accounts/signup", &body, false, false);
  if (!reply) return reply.error();
  return Adopt(reply.value());
}

void ServiceClient::SignOut() {
  if (const auto ending = CurrentSession()) {
    const Json body{{"sessionId", ending->sessionId}, {"sessionSecret", ending->sessionSecret}};
    // The outcome is ignored: the local session and its file are cleared even when the service
    // can't be reached.
    Call("POST", "/v1/accounts/signout", &body, false, true);
  }
  {
    std::lock_guard lock(sessionMutex_);
    session_.reset();
    token_.clear();
    tokenExpiresAt_ = 0;
  }
  sessionFile_.Remove();
}

Result<std::string> ServiceClient::IdToken(bool forceRefresh) {
  // One refresh at a time: the calls that wait meanwhile take its token.
  std::lock_guard lock(sessionMutex_);
  if (!session_) return MakeError(ErrorCode::Unauthenticated, "the user has signed out");
  // With 300 seconds of margin, a token expiring at 1000 is reused at 699 (301 left) and refreshed
  // at 700 (300 left).
  if (!forceRefresh && !token_.empty() && tokenExpiresAt_ - NowSeconds() > kTokenReuseMarginSeconds) return token_;
  const Json body{{"sessionId", session_->sessionId}, {"sessionSecret", session_->sessionSecret}};
  // Runs with sessionMutex_ held, so authorize must stay off: Authorization() would come back to
  // the same mutex.
  auto reply = Call("POST", "/v1/accounts/token", &body, false, true);
  if (!reply) return reply.error();
  auto token = WireFormat::Text(reply.value(), "idToken");
  if (!token) return Garbled("a token request");
  auto claims = IdTokenCodec::ReadClaims(token.value());
  if (!claims) return Garbled("a token request");
  // Both are replaced only after the new token's claims were read, so a failed refresh leaves the
  // old token in place.
  token_ = token.value();
  tokenExpiresAt_ = claims.value().expiresAt;
  return token_;
}

Result<Document> ServiceClient::Get(const ResourcePath& path) {
  auto reply = Call("GET", "/v1/documents/" + UrlPath::Encode(path), nullptr, true, true);
  if (!reply) return reply.error();
  return WireFormat::DocumentFromJson(reply.value());
}

Result<QueryResult> ServiceClient::RunQuery(const QuerySpec& query) {
  auto body = WireFormat::QueryToJson(query);
  if (!body) return body.error();
  auto reply = Call("POST", "/v1/query", &body.value(), true, true);
  if (!reply) return reply.error();
  // contains() is also false for JSON that is not an object, so the lookup after it runs only on
  // an object.
  if (!reply.value().contains("documents") || !reply.value()["documents"].is_array()) return Garbled("a query");
  QueryResult result;
  for (const Json& entry : reply.value()["documents"]) {
    auto document = WireFormat::DocumentFromJson(entry);
    if (!document) return document.error();
    // The change copies the document and must come before the next line, which moves it away.
    result.changes.push_back(Change{ChangeKind::Added, document.value()});
    result.documents.push_back(std::move(document.value()));
  }
  return result;
}

Result<void> ServiceClient::Commit(const std::vector<WriteOperation>& writes, const std::string& commitId) {
  auto body = WireFormat::WritesToJson(writes);
  if (!body) return body.error();
  if (!commitId.empty()) body.value()["commitId"] = commitId;
  // Marked retryable only with a commit id; without one, nothing in the request tells a repeat
  // from a second commit.
  auto reply = Call("POST", "/v1/commit", &body.value(), true, !commitId.empty());
  if (!reply) return reply.error();
  return {};
}

Result<std::string> ServiceClient::CreateAccount(const std::string& email, const std::string& password) {
  const Json body{{"email", email}, {"password", password}};
  // Not marked retryable, as with Register(): a repeat after a lost reply would ask for the same
  // account again.
  auto reply = Call("POST", "/v1/admin/accounts", &body, true, false);
  if (!reply) return reply.error();
  return WireFormat::Text(reply.value(), "userId");
}

Result<std::vector<AccountInfo>> ServiceClient::ListAccounts() {
  auto reply = Call("GET", "/v1/admin/accounts", nullptr, true, true);
  if (!reply) return reply.error();
  if (!reply.value().contains("accounts") || !reply.value()["accounts"].is_array()) return Garbled("an account list");
  std::vector<AccountInfo> accounts;
  for (const Json& entry : reply.value()["accounts"]) {
    auto userId = WireFormat::Text(entry, "userId");
    auto email = WireFormat::Text(entry, "email");
    if (!userId || !email) return Garbled("an account list");
    accounts.push_back(AccountInfo{userId.value(), email.value()});
  }
  return accounts;
}

Result<std::optional<AccountInfo>> ServiceClient::FindAccount(const std::string& email) {
  const Json body{{"email", email}};
  auto reply = Call("POST", "/v1/admin/accounts/find", &body, true, true);
  if (!reply) return reply.error();
  // On an object, this operator[] adds a null for a missing key, so an absent "account" and a null
  // one both mean that none was found, which is a success and not an error.
  const Json& account = reply.value()["account"];
  if (account.is_null()) return std::optional<AccountInfo>();
  auto userId = WireFormat::Text(account, "userId");
  auto found = WireFormat::Text(account, "email");
  if (!userId || !found) return Garbled("an account search");
  return std::optional<AccountInfo>(AccountInfo{userId.value(), found.value()});
}

Result<std::int64_t> ServiceClient::StartingBalance() {
  auto reply = Call("GET", "/v1/admin/starting-balance", nullptr, true, true);
  if (!reply) return reply.error();
  if (!reply.value().contains("value") || !reply.value()["value"].is_number_integer()) return Garbled("the starting balance");
  return reply.value()["value"].get<std::int64_t>();
}

Result<void> ServiceClient::SetStartingBalance(std::int64_t balance) {
  const Json body{{"value", balance}};
  auto reply = Call("PUT", "/v1/admin/starting-balance", &body, true, true);
  if (!reply) return reply.error();
  return {};
}

Result<std::string> ServiceClient::IssueCredential(const std::string& name) {
  const ServiceCredential credential = ServiceCredential::New();
  // The request carries the credential's id and SecretHash(), not its full text. The caller gets
  // that text only after the service has accepted the request.
  const Json body{{"id", credential.id}, {"name", name}, {"hash", credential.SecretHash()}};
  auto reply = Call("POST", "/v1/admin/credentials", &body, true, false);
  if (!reply) return reply.error();
  return credential.ToString();
}

Result<std::vector<CredentialInfo>> ServiceClient::ListCredentials() {
  auto reply = Call("GET", "/v1/admin/credentials", nullptr, true, true);
  if (!reply) return reply.error();
  if (!reply.value().contains("credentials") || !reply.value()["credentials"].is_array()) return Garbled("a credential list");
  std::vector<CredentialInfo> list;
  for (const Json& entry : reply.value()["credentials"]) {
    auto id = WireFormat::Text(entry, "id");
    auto name = WireFormat::Text(entry, "name");
    if (!id || !name || !entry.contains("created") || !entry["created"].is_number_integer()) return Garbled("a credential list");
    list.push_back(CredentialInfo{id.value(), name.value(), entry["created"].get<std::int64_t>()});
  }
  return list;
}

Result<void> ServiceClient::RevokeCredential(const std::string& id) {
  auto reply = Call("DELETE", "/v1/admin/credentials/" + UrlPath::Encode(ResourcePath().Child(id)), nullptr, true, false);
  if (!reply) return reply.error();
  return {};
}

// Runs with keysMutex_ held by VerifyIdToken(), as it changes publicKeys_ and keysFetchedAt_.
Result<void> ServiceClient::FetchKeys() {
  // Set before the request, so a failed attempt counts toward the pause too. The steady clock
  // keeps the pause independent of changes to the system time.
  keysFetchedAt_ = std::chrono::steady_clock::now();
  auto reply = Call("GET", "/v1/keys", nullptr, false, true);
  if (!reply) return reply.error();
  if (!reply.value().contains("keys") || !reply.value()["keys"].is_array()) return Garbled("a key request");
  for (const Json& entry : reply.value()["keys"]) {
    auto keyId = WireFormat::Text(entry, "keyId");
    auto publicKey = WireFormat::Text(entry, "publicKey");
    if (!keyId || !publicKey) return Garbled("a key request");
    auto bytes = Base64::Decode(publicKey.value(), Base64::Alphabet::Standard);
    // Refuses keys that don't have libsodium's public key size, so no entry of another length is
    // stored here.
    if (!bytes || bytes->size() != crypto_sign_PUBLICKEYBYTES) return Garbled("a key request");
    publicKeys_[keyId.value()] = std::move(*bytes);
  }
  return {};
}

// Reads the claims first only to learn which key to use; they are returned once the signature and
// then the times have passed.
Result<TokenClaims> ServiceClient::VerifyIdToken(const std::string& token) {
  auto claims = IdTokenCodec::ReadClaims(token);
  if (!claims) return claims.error();
  std::vector<unsigned char> publicKey;
  {
    std::lock_guard lock(keysMutex_);
    auto key = publicKeys_.find(claims.value().keyId);
    // With no keys held, the pause does not apply. Otherwise an unknown key id within 5 seconds of
    // the last request is refused without asking the service.
    const bool mayFetch = !keysFetchedAt_ || std::chrono::steady_clock::now() - *keysFetchedAt_ >= kKeysRefetchPause || publicKeys_.empty();
    if (key == publicKeys_.end() && mayFetch) {
      if (auto fetched = FetchKeys(); !fetched) return fetched.error();
      key = publicKeys_.find(claims.value().keyId);
    }
    if (key == publicKeys_.end()) return MakeError(ErrorCode::Unauthenticated, "the ID token was signed by an unknown key");
    // Copied so that the signature check below runs without the lock, while another call may
    // change the map.
    publicKey = key->second;
  }
  if (!IdTokenCodec::HasValidSignature(token, publicKey)) return MakeError(ErrorCode::Unauthenticated, "the ID token's signature is not valid");
  if (auto live = AccountService::CheckTimes(claims.value(), NowSeconds()); !live) return live.error();
  return claims;
}

}  // namespace backend
