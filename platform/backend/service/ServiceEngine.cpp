/*
 * Carries out calls on the storage for a caller whose identity has been proven. Authenticate turns
 * the authorization text into that identity; reads, queries and commits then put it to the access
 * rules, and a successful commit tells the listener hub that data changed. Open comes first, since
 * the other calls use the storage it opens. Credentials sit in one setting as a single map, so
 * adding or removing one reads the whole map and writes it back. Account and credential
 * administration takes no identity here, so whoever calls it must have judged the caller.
 */
#include "backend/service/ServiceEngine.h"

#include <algorithm>

#include "backend/AccessRules.h"
#include "backend/Base64.h"
#include "backend/ServiceCredential.h"
#include "backend/Timestamp.h"
#include "backend/WireFormat.h"

namespace backend::service {

namespace {

Error Refused(const std::string& why) { return MakeError(ErrorCode::Unauthenticated, why); }

// The character set leaves out '/', so the last '/' in a commit mark's key always separates the
// caller from the id.
bool ValidCommitId(const std::string& id) {
  return !id.empty() && id.size() <= 64 &&
         std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
         });
}

// The "user:" prefix keeps a user whose id is "service" apart from the service itself: that user's
// key is "user:service". Calls made with different service credentials share one key.
std::string CallerKey(const Identity& caller) {
  switch (caller.kind) {
    case Identity::Kind::Service: return "service";
    case Identity::Kind::User: return "user:" + caller.userId;
    case Identity::Kind::Anonymous: return "anonymous";
  }
  return "anonymous";
}

}  // namespace

// The engine, its accounts and its hub work on the same storage, and the engine keeps references
// to storage and settings, so both must outlive it.
ServiceEngine::ServiceEngine(Storage& storage, const ServiceSettings& settings, ListenerHub::Deliver deliver)
    : storage_(storage), settings_(settings), accounts_(storage, settings.clock, settings.passwordCost), hub_(storage, std::move(deliver), settings.queryListenerInterval) {}

// Whole seconds since the epoch, the unit of Caller::expiresAt, so the two can be compared
// directly.
std::int64_t ServiceEngine::NowSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(settings_.clock().time_since_epoch()).count();
}

Result<void> ServiceEngine::Open() {
  if (auto opened = storage_.Open(); !opened) return opened;
  for (const CompositeIndex& index : settings_.compositeIndexes) {
    if (auto ensured = storage_.EnsureCompositeIndex(index); !ensured) return ensured;
  }
  return {};
}

Result<Caller> ServiceEngine::Authenticate(const std::string& authorization) {
  // No header at all means an anonymous caller, which is not an error; a header that fails its
  // check is refused and does not fall back to anonymous.
  if (authorization.empty()) return Caller{Identity::Anonymous(), std::nullopt};
  const auto space = authorization.find(' ');
  const std::string scheme = authorization.substr(0, space);
  // Without a space the whole text is the scheme and the proof is empty: "Bearer" alone is
  // verified as an empty token.
  const std::string proof = space == std::string::npos ? std::string() : authorization.substr(space + 1);
  if (scheme == "Bearer") {
    auto claims = accounts_.Verify(proof);
    // Only InvalidArgument is turned into Unauthenticated. Other errors keep their code, so a
    // failure in the service is not reported as a bad token.
    if (!claims) return claims.error().code == ErrorCode::InvalidArgument ? Refused("the ID token is not valid") : claims.error();
    return Caller{Identity::User(claims.value().userId), claims.value().expiresAt};
  }
  if (scheme == "Service") {
    const auto credential = ServiceCredential::Parse(proof);
    if (!credential) return Refused("the service credential is not valid");
    // Read from the storage on each call, so a removed credential is refused from the next call
    // on.
    auto known = Credentials();
    if (!known) return known.error();
    const auto entry = known.value().find(credential->id);
    // An unknown id, a damaged entry and a wrong secret give the same message, so the answer does
    // not tell which ids exist.
    if (entry == known.value().end() || entry->second.type() != Value::Type::Map) return Refused("the service credential is not valid");
    const auto hash = entry->second.asMap().find("hash");
    if (hash == entry->second.asMap().end() || hash->second.type() != Value::Type::String ||
        !ServiceCredential::HashesEqual(hash->second.asString(), credential->SecretHash())) {
      return Refused("the service credential is not valid");
    }
    return Caller{Identity::Service(), std::nullopt};
  }
  return Refused("unknown authorization scheme");
}

Result<ServiceEngine::Json> ServiceEngine::Read(const Identity& caller, const ResourcePath& path) {
  if (!path.isDocument()) return MakeError(ErrorCode::InvalidArgument, "not a document path");
  auto stored = storage_.ReadDocument(path);
  if (!stored) return stored.error();
  // The document is read before the rules run because they judge its fields. A missing document is
  // no error: the rules and the JSON both get null.
  const Map* fields = stored.value() ? &stored.value()->fields : nullptr;
  if (auto allowed = AccessRules::CheckRead(caller, path, fields); !allowed) return allowed.error();
  return WireFormat::DocumentToJson(path, fields);
}

Result<ServiceEngine::Json> ServiceEngine::RunQuery(const Identity& caller, const QuerySpec& query) {
  if (auto allowed = AccessRules::CheckQuery(caller, query); !allowed) return allowed.error();
  const std::size_t cap = settings_.limits.maxQueryResults;
  QuerySpec bounded = query;
  // One row above the cap tells a full result from one that is too long. With a cap of 100 and no
  // limit, 101 rows are asked for: 100 come back as the answer, 101 are refused. A limit within
  // the cap stays as it is.
  if (!bounded.limit || *bounded.limit > cap) bounded.limit = cap + 1;
  auto rows = storage_.RunQuery(bounded);
  if (!rows) return rows.error();
  if (rows.value().size() > cap) {
    return MakeError(ErrorCode::InvalidArgument, "the query would return more than " + std::to_string(cap) + " documents; give it a limit");
  }
  Json documents = Json::array();
  for (const StoredDocument& row : rows.value()) {
    auto document = WireFormat::DocumentToJson(row.path, &row.fields);
    if (!document) return document.error();
    documents.push_back(std::move(document.value()));
  }
  return Json{{"documents", std::move(documents)}};
}

Result<void> ServiceEngine::Commit(const Identity& caller, const std::vector<WriteOperation>& writes, const std::optional<std::string>& commitId) {
  if (writes.size() > settings_.limits.maxWritesPerCommit) {
    return MakeError(ErrorCode::InvalidArgument, "a commit may hold at most " + std::to_string(settings_.limits.maxWritesPerCommit) + " writes");
  }
  // Every write is judged before anything is stored, so one forbidden write refuses the whole
  // commit.
  for (const WriteOperation& write : writes) {
    if (auto allowed = AccessRules::CheckWrite(caller, write); !allowed) return allowed;
  }
  if (!commitId) {
    auto committed = storage_.Commit(writes);
    if (committed) hub_.NoteLocalWrite();
    return committed;
  }
  if (!ValidCommitId(*commitId)) return MakeError(ErrorCode::InvalidArgument, "a commit id is 1 to 64 letters, digits, '-' or '_'");
  const std::int64_t now = Timestamp::FromTimePoint(settings_.clock()).micros();
  // Converted to microseconds to match `now`: at 10,000,000 with 4 seconds kept, the mark's last
  // value is 6,000,000.
  const std::int64_t kept = std::chrono::duration_cast<std::chrono::microseconds>(settings_.commitIdsKept).count();
  // Each caller's ids are its own: no caller can answer for another's commit.
  const CommitMark mark{CallerKey(caller) + "/" + *commitId, now, now - kept};
  auto committed = storage_.CommitMarked(writes, mark);
  if (committed) hub_.NoteLocalWrite();
  return committed;
}

Result<ServiceEngine::Json> ServiceEngine::PublicKeys() {
  auto key = accounts_.CurrentKey();
  if (!key) return key.error();
  return Json{{"keys", Json::array({Json{{"keyId", key.value().keyId}, {"publicKey", Base64::Encode(key.value().publicKey.data(), key.value().publicKey.size(), Base64::Alphabet::Standard)}}})}};
}

Result<std::vector<AccountInfo>> ServiceEngine::ListAccounts() {
  auto accounts = storage_.ListAccounts();
  if (!accounts) return accounts.error();
  std::vector<AccountInfo> infos;
  // Only the id and the e-mail are copied, so the password hash does not leave the engine.
  for (const AccountRecord& account : accounts.value()) infos.push_back(AccountInfo{account.userId, account.email});
  return infos;
}

Result<void> ServiceEngine::SetStartingBalance(std::int64_t balance) {
  return storage_.WriteSetting(AccountService::kStartingBalanceSetting, Value(balance));
}

Result<Map> ServiceEngine::Credentials() {
  auto setting = storage_.ReadSetting(kCredentialsSetting);
  if (!setting) return setting.error();
  // A setting that is absent or not a map counts as no credentials; only a failed read is an
  // error.
  if (!setting.value() || setting.value()->type() != Value::Type::Map) return Map{};
  return setting.value()->asMap();
}

Result<void> ServiceEngine::AddCredential(const std::string& id, const std::string& name, const std::string& secretHash) {
  // The id is tried with a dummy secret, so one that ServiceCredential::Parse cannot take is
  // refused before it is stored.
  if (!ServiceCredential::Parse(id + ".x") || secretHash.size() != 64) return MakeError(ErrorCode::InvalidArgument, "a credential needs an id and a hash");
  auto known = Credentials();
  if (!known) return known.error();
  // Overwriting would replace the stored hash and shut out the holder of the existing credential.
  if (known.value().count(id) != 0) return MakeError(ErrorCode::AlreadyExists, "a credential with this id exists");
  known.value()[id] = Map{{"name", name}, {"hash", secretHash}, {"created", Timestamp::FromTimePoint(settings_.clock()).micros()}};
  return storage_.WriteSetting(kCredentialsSetting, Value(known.value()));
}

Result<std::vector<CredentialInfo>> ServiceEngine::ListCredentials() {
  auto known = Credentials();
  if (!known) return known.error();
  std::vector<CredentialInfo> list;
  for (const auto& [id, entry] : known.value()) {
    // An entry that is not a map is skipped, and a missing or mistyped name or time becomes "" or
    // 0, so one damaged entry does not fail the whole list.
    if (entry.type() != Value::Type::Map) continue;
    const Map& fields = entry.asMap();
    const auto name = fields.find("name");
    const auto created = fields.find("created");
    list.push_back(CredentialInfo{id, name != fields.end() && name->second.type() == Value::Type::String ? name->second.asString() : "",
                                  created != fields.end() && created->second.type() == Value::Type::Integer ? created->second.asInteger() : 0});
  }
  return list;
}

Result<std::string> ServiceEngine::IssueCredential(const std::string& name) {
  const ServiceCredential credential = ServiceCredential::New();
  if (auto added = AddCredential(credential.id, name, credential.SecretHash()); !added) return added.error();
  // The caller must keep this text: the store holds only the secret's hash, so it cannot be shown
  // again.
  return credential.ToString();
}

Result<void> ServiceEngine::RemoveCredential(const std::string& id) {
  auto known = Credentials();
  if (!known) return known.error();
  if (known.value().erase(id) == 0) return MakeError(ErrorCode::NotFound, "no credential " + id);
  return storage_.WriteSetting(kCredentialsSetting, Value(known.value()));
}

}  // namespace backend::service
