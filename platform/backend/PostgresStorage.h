#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/PostgresConnection.h"
#include "backend/Storage.h"

namespace backend {

// The store on a PostgreSQL server, shared by the backends of several machines. The tables
// (made on first open, in the connection's current schema) mirror the SQLite store's, with
// index key values kept as OrderedBytes and every key text compared by its bytes (COLLATE "C"),
// so the same query plans give the same rows in the same order.
//
// Commits run at READ COMMITTED under transaction-scoped advisory locks: one per written
// document (so a read-modify-write, such as a conditional debit, never races another process)
// and a shared one that a new composite index takes exclusively while it fills. Each commit
// bumps its collections' versions and notifies the channel "seka_changes" with the schema's
// name; every backend LISTENs there, so ChangedElsewhere learns of other processes' commits
// without a query. A lost connection fails the call in flight; the next call connects again
// and reports a change, since notifications may have been missed meanwhile.
class PostgresStorage : public Storage {
 public:
  static constexpr int kSchemaVersion = 1;

  struct Settings {
    std::string connection;  // a libpq connection string or URI
    // A statement waiting longer (for a lock, say) fails; a session idle inside a transaction
    // this long is ended by the server, releasing its locks.
    std::chrono::milliseconds statementTimeout{30'000};
    // Only an explicit step makes a store: false opens an existing one only (NotFound when
    // the schema holds none).
    bool create = true;
    // Opens an existing store for reading only: nothing is prepared, and every write fails.
    bool readOnly = false;
  };

  explicit PostgresStorage(Settings settings) : settings_(std::move(settings)) {}

  Result<void> Open() override;
  Result<std::optional<StoredDocument>> ReadDocument(const ResourcePath& path) override;
  Result<std::vector<StoredDocument>> RunQuery(const QuerySpec& query) override;
  Result<void> Commit(const std::vector<WriteOperation>& writes) override;
  Result<void> CommitMarked(const std::vector<WriteOperation>& writes, const CommitMark& mark) override;
  Result<std::map<std::string, std::uint64_t>> CollectionVersions(const std::vector<std::string>& collections) override;
  Result<bool> ChangedElsewhere() override;
  Result<void> EnsureCompositeIndex(const CompositeIndex& index) override;

  Result<void> CreateAccount(const AccountRecord& account, const std::vector<WriteOperation>& documents) override;
  Result<std::optional<AccountRecord>> FindAccountByEmail(const std::string& email) override;
  Result<std::optional<AccountRecord>> FindAccountById(const std::string& userId) override;
  Result<std::vector<AccountRecord>> ListAccounts() override;

  Result<void> SaveSession(const SessionRecord& session) override;
  Result<std::optional<SessionRecord>> FindSession(const std::string& sessionId) override;
  Result<void> DeleteSession(const std::string& sessionId) override;

  Result<std::optional<SigningKey>> CurrentSigningKey(const SigningKey* create) override;
  Result<std::optional<SigningKey>> FindSigningKey(const std::string& keyId) override;

  Result<std::optional<Value>> ReadSetting(const std::string& key) override;
  Result<void> WriteSetting(const std::string& key, const Value& value) override;

  // The plan a query would use and the server's EXPLAIN lines for it.
  Result<std::vector<std::string>> ExplainQuery(const QuerySpec& query);

 private:
  // Connects again when the connection was lost; fails when the store is not open.
  Result<void> Ready();
  Result<void> StartSession();
  Result<void> CreateSchema();
  // Fails for a store of a newer schema than this build's.
  Result<void> CheckSchemaVersion();
  // Fails for a read-only store.
  Result<void> Writable() const;
  Result<void> LoadCompositeIndexes();
  // A commit (with the account to create first, or its mark, if any), made again after a
  // deadlock or serialization failure.
  Result<void> CommitRetried(const std::vector<WriteOperation>& writes, const AccountRecord* account, const CommitMark* mark);
  // One attempt at it.
  Result<void> CommitAttempt(const std::vector<WriteOperation>& writes, const AccountRecord* account, const CommitMark* mark);
  // The statements that record a mark's answer and forget a few expired marks.
  static std::vector<PostgresStatement> RecordMark(const CommitMark& mark, const Result<void>& answer);
  Result<std::optional<AccountRecord>> FindAccount(const std::string& sql, const std::string& key);
  Result<std::optional<SigningKey>> FindSigningKeyWhere(const std::string& sql, const PostgresParameters& parameters);
  // An advisory lock key of this schema for one purpose (schema, index definitions, keys).
  std::int64_t LockKey(const std::string& purpose) const;

  Settings settings_;
  PostgresConnection connection_;
  bool open_ = false;
  std::string schema_;
  // Composite indexes as last read; queries may use a stale list (it only ever grows, and
  // any listed index is complete), commits read it afresh under the shared lock.
  std::vector<CompositeIndex> compositeIndexes_;
  bool missedNotifications_ = false;
  std::optional<std::chrono::steady_clock::time_point> lastReconnect_;
};

}  // namespace backend
