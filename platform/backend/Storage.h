#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/CompositeIndex.h"
#include "backend/QuerySpec.h"
#include "backend/Result.h"
#include "backend/StorageRecords.h"

namespace backend {

// Where documents, accounts and settings live. The embedded SQLite file implements it; a
// shared database server for several machines can replace it. Called from the backend's
// worker thread only. Every operation is atomic on its own.
class Storage {
 public:
  virtual ~Storage() = default;

  // Opens (creating when missing) and prepares the store; later calls fail until it succeeds.
  virtual Result<void> Open() = 0;

  virtual Result<std::optional<StoredDocument>> ReadDocument(const ResourcePath& path) = 0;
  // Matching documents in the query's order, after its cursor, up to its limit.
  virtual Result<std::vector<StoredDocument>> RunQuery(const QuerySpec& query) = 0;
  // All or nothing; an Update or Increment of a missing document fails the whole commit.
  virtual Result<void> Commit(const std::vector<WriteOperation>& writes) = 0;
  // As Commit, once per mark key: a commit whose key is recorded changes nothing and returns
  // what the first one returned (done, or the refusal its writes met). Two commits of one key
  // never both apply, whichever processes make them.
  virtual Result<void> CommitMarked(const std::vector<WriteOperation>& writes, const CommitMark& mark) = 0;

  // A counter per collection path that grows whenever a document of it is written.
  virtual Result<std::map<std::string, std::uint64_t>> CollectionVersions(const std::vector<std::string>& collections) = 0;
  // True when another process may have written since the last call (cheap; polled).
  virtual Result<bool> ChangedElsewhere() = 0;

  // Declares a composite index (kept from then on by every writer) and fills it.
  virtual Result<void> EnsureCompositeIndex(const CompositeIndex& index) = 0;

  // Fails with AlreadyExists when the e-mail is taken; the documents are written with it.
  virtual Result<void> CreateAccount(const AccountRecord& account, const std::vector<WriteOperation>& documents) = 0;
  virtual Result<std::optional<AccountRecord>> FindAccountByEmail(const std::string& email) = 0;
  virtual Result<std::optional<AccountRecord>> FindAccountById(const std::string& userId) = 0;
  virtual Result<std::vector<AccountRecord>> ListAccounts() = 0;

  virtual Result<void> SaveSession(const SessionRecord& session) = 0;
  virtual Result<std::optional<SessionRecord>> FindSession(const std::string& sessionId) = 0;
  virtual Result<void> DeleteSession(const std::string& sessionId) = 0;

  // The current signing key; `create` makes and keeps one when there is none yet.
  virtual Result<std::optional<SigningKey>> CurrentSigningKey(const SigningKey* create) = 0;
  virtual Result<std::optional<SigningKey>> FindSigningKey(const std::string& keyId) = 0;

  virtual Result<std::optional<Value>> ReadSetting(const std::string& key) = 0;
  virtual Result<void> WriteSetting(const std::string& key, const Value& value) = 0;
};

}  // namespace backend
