#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/IndexEntries.h"
#include "backend/SqliteConnection.h"
#include "backend/QueryPlan.h"
#include "backend/Storage.h"

namespace backend {

// The embedded store: one SQLite file in WAL mode that every process of the machine opens.
// Writers take the write lock at once (BEGIN IMMEDIATE) and wait up to the busy timeout for
// it, so concurrent writers of several processes queue instead of failing. Each write bumps a
// store-wide sequence, kept as the document's version and the collection's version; other
// processes notice commits through SQLite's data_version.
//
// Indexes: every top-level scalar field and every scalar element of a top-level array has a
// row in field_index; declared composite indexes add rows (array element, sort value).
class SqliteStorage : public Storage {
 public:
  static constexpr int kSchemaVersion = 1;

  enum class SyncPolicy { Normal, Full };

  struct Settings {
    std::string file;
    int busyTimeoutMs = 5000;
    // Normal: WAL commits are not synced one by one (a power cut may lose the last commits,
    // never corrupt the file); Full: every commit is synced.
    SyncPolicy sync = SyncPolicy::Normal;
    // Only an explicit step makes a store: false opens an existing file only (NotFound when
    // missing), and makes no folders.
    bool create = true;
    // Opens an existing store for reading only: nothing is prepared or written (writes fail).
    bool readOnly = false;
  };

  explicit SqliteStorage(Settings settings) : settings_(std::move(settings)) {}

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

  // The plan a query would use and SQLite's EXPLAIN QUERY PLAN lines for it.
  Result<std::vector<std::string>> ExplainQuery(const QuerySpec& query);

 private:
  Result<void> RequireOpen() const;
  // The schema the file has (0 for a new file); fails for a newer one.
  Result<std::int64_t> SchemaVersion();
  Result<void> OpenForReading();
  SqliteStatement* Statement(const std::string& sql, Error& error);
  Result<std::vector<CompositeIndex>> LoadCompositeIndexes();
  // Runs the writes inside an open transaction.
  Result<void> ApplyWrites(const std::vector<WriteOperation>& writes);
  // The answer recorded for a commit mark, inside an open transaction.
  Result<std::optional<Result<void>>> RecordedAnswer(const std::string& key);
  // Records the mark's answer and forgets a few expired marks, inside an open transaction.
  Result<void> Record(const CommitMark& mark, const Result<void>& answer);
  Result<void> WriteIndexes(const std::string& collection, const std::string& id, const Map* before, const Map* after,
                            const std::vector<CompositeIndex>& indexes);
  Result<std::optional<AccountRecord>> FindAccountWhere(const std::string& column, const std::string& key);
  Result<std::optional<SigningKey>> ReadSigningKey(const std::string& sql, const std::string& binding);

  Settings settings_;
  SqliteConnection connection_;
  bool open_ = false;
  std::optional<std::int64_t> lastDataVersion_;
};

}  // namespace backend
