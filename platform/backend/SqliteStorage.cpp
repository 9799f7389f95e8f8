#include "backend/SqliteStorage.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "backend/QueryEvaluator.h"
#include "backend/SqliteTransaction.h"
#include "backend/WriteEffect.h"
#include "backend/ValueCodec.h"

namespace backend {

namespace {

// Runs at each writable open, so every statement here must be harmless when repeated: an existing
// table is left alone and write_seq keeps its number. For the same reason, a column added here
// would not reach a file that already has the table. The `value BLOB` columns apply no type
// conversion, so an integer or a text keeps the type it was bound with. The index tables have
// their whole row as primary key, with doc_id last, so rows of one field and value lie together.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value BLOB) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS documents(
  collection TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL, seq INTEGER NOT NULL,
  PRIMARY KEY(collection, id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS collection_versions(collection TEXT PRIMARY KEY, seq INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS field_index(
  collection TEXT NOT NULL, field TEXT NOT NULL, member INTEGER NOT NULL, kind INTEGER NOT NULL, value BLOB NOT NULL,
  doc_id TEXT NOT NULL,
  PRIMARY KEY(collection, field, member, kind, value, doc_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS composite_definitions(
  collection_id TEXT NOT NULL, array_field TEXT NOT NULL, sort_field TEXT NOT NULL,
  PRIMARY KEY(collection_id, array_field, sort_field)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS composite_index(
  collection TEXT NOT NULL, array_field TEXT NOT NULL, sort_field TEXT NOT NULL,
  member_kind INTEGER NOT NULL, member BLOB NOT NULL, sort_kind INTEGER NOT NULL, sort_value BLOB NOT NULL,
  doc_id TEXT NOT NULL,
  PRIMARY KEY(collection, array_field, sort_field, member_kind, member, sort_kind, sort_value, doc_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS accounts(
  uid TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, created_micros INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS sessions(
  session_id TEXT PRIMARY KEY, uid TEXT NOT NULL, secret_hash BLOB NOT NULL, created_micros INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS signing_keys(
  key_id TEXT PRIMARY KEY, public_key BLOB NOT NULL, secret_key BLOB NOT NULL, created_micros INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS commit_marks(
  key TEXT PRIMARY KEY, made_micros INTEGER NOT NULL, refusal_code TEXT NOT NULL, refusal_detail TEXT NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS commit_marks_by_time ON commit_marks(made_micros);
INSERT OR IGNORE INTO meta(key, value) VALUES ('write_seq', 0);
)sql";

// The remove and add statements name the columns in the same order, which lets one binder serve
// both. Reordering the placeholders in one of them means changing the other and the binder too.
const char* kRemoveFieldEntry =
    "DELETE FROM field_index WHERE collection = ? AND field = ? AND member = ? AND kind = ? AND value = ? AND doc_id = ?";
const char* kAddFieldEntry = "INSERT OR IGNORE INTO field_index(collection, field, member, kind, value, doc_id) VALUES (?, ?, ?, ?, ?, ?)";
const char* kRemoveCompositeEntry =
    "DELETE FROM composite_index WHERE collection = ? AND array_field = ? AND sort_field = ? AND member_kind = ? AND member = ? "
    "AND sort_kind = ? AND sort_value = ? AND doc_id = ?";
const char* kAddCompositeEntry =
    "INSERT OR IGNORE INTO composite_index(collection, array_field, sort_field, member_kind, member, sort_kind, sort_value, doc_id) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// Positions follow the column order shared by kRemoveFieldEntry and kAddFieldEntry. The member
// flag keeps a scalar field apart from an array element of the same value, since it is part of the
// primary key.
void BindFieldEntry(SqliteStatement& statement, const std::string& collection, const std::string& id, const FieldEntry& entry) {
  statement.BindText(1, collection);
  statement.BindText(2, entry.field);
  statement.BindInt(3, entry.member ? 1 : 0);
  statement.BindInt(4, entry.key.kind);
  statement.Bind(5, entry.key.value);
  statement.BindText(6, id);
}

// Serves both composite statements, and the backfill in EnsureCompositeIndex as well. Each of the
// two values is bound as a kind followed by the value itself, matching the key order of
// composite_index.
void BindCompositeEntry(SqliteStatement& statement, const std::string& collection, const std::string& id, const CompositeEntry& entry) {
  statement.BindText(1, collection);
  statement.BindText(2, entry.arrayField);
  statement.BindText(3, entry.sortField);
  statement.BindInt(4, entry.member.kind);
  statement.Bind(5, entry.member.value);
  statement.BindInt(6, entry.sort.kind);
  statement.Bind(7, entry.sort.value);
  statement.BindText(8, id);
}

// Removes the index rows the write no longer has and adds those it has newly.
template <class Entry, class Bind>
Result<void> SyncEntries(const IndexChanges<Entry>& changes, SqliteStatement& remove, SqliteStatement& add, Bind bind) {
  // Removals go first, so a row that appeared in both lists would still be there at the end. If a
  // document's array goes from [a, b] to [b, c], the row for a is deleted, the row for c is added
  // and b is untouched. The first failure stops the work, leaving the caller's transaction to be
  // given up.
  for (const Entry& entry : changes.removed) {
    bind(remove, entry);
    if (auto done = remove.Run(); !done) return done;
  }
  for (const Entry& entry : changes.added) {
    bind(add, entry);
    if (auto done = add.Run(); !done) return done;
  }
  return {};
}

// Expects the columns uid, email, password_hash, created_micros in exactly this order; both
// account SELECTs below must keep to it.
AccountRecord ReadAccount(const SqliteStatement& row) {
  return AccountRecord{row.ColumnText(0), row.ColumnText(1), row.ColumnText(2), row.ColumnInt(3)};
}

}  // namespace

// Guards the public data methods. Private helpers such as LoadCompositeIndexes leave the check to
// their callers, and SchemaVersion must do without it because Open runs it before `open_` is set.
Result<void> SqliteStorage::RequireOpen() const {
  if (!open_) return MakeError(ErrorCode::Unavailable, "the store is not open");
  return {};
}

// Callers take a null pointer as failure and return `error`, so it has to be tested before the
// first bind.
SqliteStatement* SqliteStorage::Statement(const std::string& sql, Error& error) { return connection_.Prepare(sql, &error); }

Result<std::int64_t> SqliteStorage::SchemaVersion() {
  Error error;
  SqliteStatement* version = Statement("PRAGMA user_version", error);
  if (version == nullptr) return error;
  const std::int64_t found = version->Step() ? version->ColumnInt(0) : 0;
  version->Reset();
  // With kSchemaVersion at 1, a file stamped 2 is refused while 0 and 1 pass. SQLite reports 0 for
  // a database whose user_version was never set.
  if (found > kSchemaVersion) {
    return MakeError(ErrorCode::FailedPrecondition, "the store was made by a newer version (schema " + std::to_string(found) + ")");
  }
  return found;
}

Result<void> SqliteStorage::OpenForReading() {
  auto found = SchemaVersion();
  if (!found) return found.error();
  // Open stamps the version in the same transaction that creates the tables, so 0 means that
  // transaction never committed here and there are no tables to read.
  if (found.value() == 0) return MakeError(ErrorCode::FailedPrecondition, "the file " + settings_.file + " is not a store");
  open_ = true;
  // Takes the starting data version. Without it, the first call from outside would report a change
  // even if nobody had written since the open.
  ChangedElsewhere();
  return {};
}

Result<void> SqliteStorage::Open() {
  if (open_) return {};
  std::error_code ignored;
  // Read-only wins over `create`: with both set, a missing file is still NotFound and no folder is
  // made.
  const bool mayCreate = settings_.create && !settings_.readOnly;
  if (!mayCreate && !std::filesystem::exists(settings_.file, ignored)) {
    return MakeError(ErrorCode::NotFound, "the store " + settings_.file + " does not exist");
  }
  const auto parent = std::filesystem::path(settings_.file).parent_path();
  // A bare file name such as "store.db" has an empty parent path, so there is no folder to create.
  if (mayCreate && !parent.empty()) std::filesystem::create_directories(parent, ignored);
  const auto access = settings_.readOnly ? SqliteConnection::Access::ReadOnly
                      : mayCreate        ? SqliteConnection::Access::CreateOrOpen
                                         : SqliteConnection::Access::OpenExisting;
  if (auto opened = connection_.Open(settings_.file, settings_.busyTimeoutMs, access); !opened) return opened;
  // Leaves before the WAL switch and the schema, since both may write to the file.
  if (settings_.readOnly) return OpenForReading();
  if (auto wal = connection_.Execute("PRAGMA journal_mode=WAL"); !wal) return wal;
  if (auto sync = connection_.Execute(settings_.sync == SyncPolicy::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL"); !sync) {
    return sync;
  }
  // Checked ahead of the schema and the stamp, which would otherwise overwrite a higher version
  // number with this one.
  if (auto found = SchemaVersion(); !found) return found.error();
  // Tables and version stamp commit together. user_version is part of the database file and
  // follows the transaction, so no other process can see the stamp without the tables.
  SqliteTransaction transaction(connection_);
  if (auto begun = transaction.Begin(); !begun) return begun;
  if (auto created = connection_.Execute(kSchema); !created) return created;
  if (auto stamped = connection_.Execute("PRAGMA user_version=" + std::to_string(kSchemaVersion)); !stamped) return stamped;
  if (auto committed = transaction.Commit(); !committed) return committed;
  open_ = true;
  ChangedElsewhere();
  return {};
}

// Gives three outcomes: an error, an empty optional when no such document exists, or the document
// with the sequence of the commit that last wrote it as its version. ApplyWrites calls it inside
// its transaction, where it also sees the writes made earlier in the same list.
Result<std::optional<StoredDocument>> SqliteStorage::ReadDocument(const ResourcePath& path) {
  if (auto ready = RequireOpen(); !ready) return ready.error();
  Error error;
  SqliteStatement* read = Statement("SELECT data, seq FROM documents WHERE collection = ? AND id = ?", error);
  if (read == nullptr) return error;
  read->BindText(1, path.Parent().ToString());
  read->BindText(2, path.id());
  // Step returns false both for "no row" and for an error, so `failed()` has to tell them apart.
  // The error is copied before Reset so that it does not depend on what Reset leaves behind.
  if (!read->Step()) {
    const bool failed = read->failed();
    const Error stepError = read->error();
    read->Reset();
    if (failed) return stepError;
    return std::optional<StoredDocument>();
  }
  auto fields = ValueCodec::Decode(read->ColumnText(0));
  const auto version = static_cast<std::uint64_t>(read->ColumnInt(1));
  // Reset comes before the decode result is looked at, so a text that cannot be decoded does not
  // leave the statement in the middle of its row. An unfinished read would keep SQLite's read
  // transaction open and hold the connection to an old view of the file.
  read->Reset();
  if (!fields) return fields.error();
  return std::optional<StoredDocument>(StoredDocument{path, std::move(fields.value()), version});
}

// Reads the definitions from the table on every call and keeps no copy, so an index declared by
// another process is picked up by the next query or write here.
Result<std::vector<CompositeIndex>> SqliteStorage::LoadCompositeIndexes() {
  Error error;
  SqliteStatement* read = Statement("SELECT collection_id, array_field, sort_field FROM composite_definitions", error);
  if (read == nullptr) return error;
  std::vector<CompositeIndex> indexes;
  while (read->Step()) indexes.push_back(CompositeIndex{read->ColumnText(0), read->ColumnText(1), read->ColumnText(2)});
  if (read->failed()) {
    Error stepError = read->error();
    read->Reset();
    return stepError;
  }
  read->Reset();
  return indexes;
}

// The SQL from the plan supplies candidates, and QueryEvaluator decides on the decoded fields
// which of them belong in the answer. The plan's SELECT must yield id, data and seq in that order,
// as the loop reads them by position.
Result<std::vector<StoredDocument>> SqliteStorage::RunQuery(const QuerySpec& query) {
  if (auto ready = RequireOpen(); !ready) return ready.error();
  if (auto invalid = query.Validate()) return *invalid;
  auto indexes = LoadCompositeIndexes();
  if (!indexes) return indexes.error();
  const QueryPlan plan = QueryPlan::For(query, indexes.value());
  Error error;
  SqliteStatement* rows = Statement(plan.sql, error);
  if (rows == nullptr) return error;
  // Plan bindings count from 0 and SQLite positions from 1, hence i + 1.
  for (std::size_t i = 0; i < plan.bindings.size(); ++i) rows->Bind(static_cast<int>(i + 1), plan.bindings[i]);

  const QueryEvaluator evaluator(query);
  std::vector<StoredDocument> found;
  while (rows->Step()) {
    const std::string id = rows->ColumnText(0);
    auto fields = ValueCodec::Decode(rows->ColumnText(1));
    if (!fields) {
      rows->Reset();
      return fields.error();
    }
    // Tested before the fields are moved into the result; after the move below they can no longer
    // be examined.
    if (!evaluator.Matches(id, fields.value()) || !evaluator.IsAfterCursor(id, fields.value())) continue;
    found.push_back(StoredDocument{query.collection.Child(id), std::move(fields.value()), static_cast<std::uint64_t>(rows->ColumnInt(2))});
    // Stopping early is right only when rows already arrive in the query's order. The limit counts
    // matches, not rows: with a limit of 2 and rows that match, fail and match, the loop ends
    // after the third row.
    if (plan.ordered && query.limit && found.size() >= *query.limit) break;
  }
  const bool failed = rows->failed();
  const Error stepError = rows->error();
  rows->Reset();
  if (failed) return stepError;
  // Rows in no useful order had to be collected without regard to the limit, because a later row
  // may belong ahead of an earlier one. The evaluator arranges them once they are complete.
  if (!plan.ordered) evaluator.Arrange(found);
  return found;
}

// Builds the plan the way RunQuery does and binds the same values, but has SQLite describe the
// statement instead of running it. The first line is the plan's own description and the rest come
// from SQLite.
Result<std::vector<std::string>> SqliteStorage::ExplainQuery(const QuerySpec& query) {
  if (auto ready = RequireOpen(); !ready) return ready.error();
  auto indexes = LoadCompositeIndexes();
  if (!indexes) return indexes.error();
  const QueryPlan plan = QueryPlan::For(query, indexes.value());
  Error error;
  SqliteStatement* explain = Statement("EXPLAIN QUERY PLAN " + plan.sql, error);
  if (explain == nullptr) return error;
  for (std::size_t i = 0; i < plan.bindings.size(); ++i) explain->Bind(static_cast<int>(i + 1), plan.bindings[i]);
  // EXPLAIN QUERY PLAN returns four columns, and the readable detail text is the last, at index 3.
  std::vector<std::string> lines{"plan: " + plan.description};
  while (explain->Step()) lines.push_back(explain->ColumnText(3));
  explain->Reset();
  return lines;
}

// Brings the index rows of one document from its old fields to its new ones. A null `before`
// stands for a document that did not exist and a null `after` for a deletion, so the same path
// serves create, update and delete. It must run in the transaction that changes the document, or
// queries could meet rows that disagree with it.
Result<void> SqliteStorage::WriteIndexes(const std::string& collection, const std::string& id, const Map* before, const Map* after,
                                         const std::vector<CompositeIndex>& indexes) {
  Error error;
  SqliteStatement* removeField = Statement(kRemoveFieldEntry, error);
  SqliteStatement* addField = Statement(kAddFieldEntry, error);
  if (removeField == nullptr || addField == nullptr) return error;
  auto fields = SyncEntries(IndexEntries::FieldChanges(before, after), *removeField, *addField,
                            [&](SqliteStatement& statement, const FieldEntry& entry) { BindFieldEntry(statement, collection, id, entry); });
  // Most of the cost of composite rows is avoided here: with no composite index for this
  // collection, the field rows are all there is to maintain.
  if (!fields || indexes.empty()) return fields;
  SqliteStatement* removeComposite = Statement(kRemoveCompositeEntry, error);
  SqliteStatement* addComposite = Statement(kAddCompositeEntry, error);
  if (removeComposite == nullptr || addComposite == nullptr) return error;
  return SyncEntries(IndexEntries::CompositeChanges(before, after, indexes), *removeComposite, *addComposite,
                     [&](SqliteStatement& statement, const CompositeEntry& entry) { BindCompositeEntry(statement, collection, id, entry); });
}

// Applies the list in order, under one new sequence number. Writes are checked one at a time as
// they are reached, so a refusal may come after earlier writes have already changed rows; the
// caller must then roll back or leave its transaction uncommitted.
Result<void> SqliteStorage::ApplyWrites(const std::vector<WriteOperation>& writes) {
  Error error;
  SqliteStatement* readSeq = Statement("SELECT value FROM meta WHERE key = 'write_seq'", error);
  if (readSeq == nullptr) return error;
  // If the stored number is 7, every document and collection touched by this list gets 8. The
  // number is read inside the caller's write transaction, so two writers cannot both take 8.
  const std::int64_t seq = (readSeq->Step() ? readSeq->ColumnInt(0) : 0) + 1;
  readSeq->Reset();
  auto allIndexes = LoadCompositeIndexes();
  if (!allIndexes) return allIndexes.error();

  for (const WriteOperation& write : writes) {
    if (auto invalid = WriteEffect::Check(write)) return *invalid;
    const std::string collection = write.path.Parent().ToString();
    const std::string& id = write.path.id();
    // Read afresh for each write, so a second write to the same document builds on the result of
    // the first.
    auto stored = ReadDocument(write.path);
    if (!stored) return stored.error();
    const std::optional<Map> before = stored.value() ? std::optional<Map>(std::move(stored.value()->fields)) : std::nullopt;
    auto effect = WriteEffect::After(before, write);
    if (!effect) return effect.error();
    const std::optional<Map>& after = effect.value();
    // Skipping also leaves the collection's version alone, so a deletion without effect does not
    // look like a change to those who compare versions.
    if (!before && !after) continue;  // deleting what is not there
    if (after) {
      auto encoded = ValueCodec::Encode(*after);
      if (!encoded) return encoded.error();
      SqliteStatement* upsert = Statement(
          "INSERT INTO documents(collection, id, data, seq) VALUES (?, ?, ?, ?) "
          "ON CONFLICT(collection, id) DO UPDATE SET data = excluded.data, seq = excluded.seq",
          error);
      if (upsert == nullptr) return error;
      upsert->BindText(1, collection);
      upsert->BindText(2, id);
      upsert->BindText(3, encoded.value());
      upsert->BindInt(4, seq);
      if (auto done = upsert->Run(); !done) return done;
    } else {
      SqliteStatement* remove = Statement("DELETE FROM documents WHERE collection = ? AND id = ?", error);
      if (remove == nullptr) return error;
      remove->BindText(1, collection);
      remove->BindText(2, id);
      if (auto done = remove->Run(); !done) return done;
    }
    const Map* beforeFields = before ? &*before : nullptr;
    // Passes on just the composite indexes that concern this collection, chosen from the
    // definitions loaded once for the whole list.
    if (auto indexed = WriteIndexes(collection, id, beforeFields, after ? &*after : nullptr, CompositeIndex::Of(allIndexes.value(), collection));
        !indexed) {
      return indexed;
    }
    // A deletion raises the collection's version too. That is the trace it leaves, as the
    // document's own row and its seq are gone.
    SqliteStatement* bump = Statement(
        "INSERT INTO collection_versions(collection, seq) VALUES (?, ?) ON CONFLICT(collection) DO UPDATE SET seq = excluded.seq", error);
    if (bump == nullptr) return error;
    bump->BindText(1, collection);
    bump->BindInt(2, seq);
    if (auto done = bump->Run(); !done) return done;
  }
  SqliteStatement* writeSeq = Statement("UPDATE meta SET value = ? WHERE key = 'write_seq'", error);
  if (writeSeq == nullptr) return error;
  writeSeq->BindInt(1, seq);
  return writeSeq->Run();
}

// An error from ApplyWrites returns before Commit, so none of the list is committed, including
// writes that had succeeded.
Result<void> SqliteStorage::Commit(const std::vector<WriteOperation>& writes) {
  if (auto ready = RequireOpen(); !ready) return ready;
  SqliteTransaction transaction(connection_);
  if (auto begun = transaction.Begin(); !begun) return begun;
  if (auto applied = ApplyWrites(writes); !applied) return applied;
  return transaction.Commit();
}

// The layers mean different things: the outer Result fails if the lookup itself failed, an empty
// optional means the key has no mark, and the inner Result is the answer given the first time,
// which may itself be a refusal.
Result<std::optional<Result<void>>> SqliteStorage::RecordedAnswer(const std::string& key) {
  Error error;
  SqliteStatement* read = Statement("SELECT refusal_code, refusal_detail FROM commit_marks WHERE key = ?", error);
  if (read == nullptr) return error;
  read->BindText(1, key);
  std::optional<Result<void>> answer;
  if (read->Step()) answer = CommitMark::AnswerOf(read->ColumnText(0), read->ColumnText(1));
  const bool failed = read->failed();
  const Error stepError = read->error();
  read->Reset();
  if (failed) return stepError;
  return answer;
}

// Uses a plain INSERT, so a key that already has a mark fails on the primary key. CommitMarked
// rules that out by looking the key up earlier in the same transaction.
Result<void> SqliteStorage::Record(const CommitMark& mark, const Result<void>& answer) {
  Error error;
  SqliteStatement* insert = Statement("INSERT INTO commit_marks(key, made_micros, refusal_code, refusal_detail) VALUES (?, ?, ?, ?)", error);
  SqliteStatement* forget = Statement(
      "DELETE FROM commit_marks WHERE key IN (SELECT key FROM commit_marks WHERE made_micros < ? ORDER BY made_micros LIMIT ?)", error);
  if (insert == nullptr || forget == nullptr) return error;
  insert->BindText(1, mark.key);
  insert->BindInt(2, mark.nowMicros);
  // Both refusal columns are NOT NULL, so success is written as two empty texts rather than as
  // NULL.
  insert->BindText(3, answer ? std::string() : ErrorCodeText(answer.error().code));
  insert->BindText(4, answer ? std::string() : answer.error().detail);
  if (auto done = insert->Run(); !done) return done;
  // The bound is strict: with a limit time of 1000, a mark made at 999 may go and one made at 1000
  // stays. Oldest marks go first, and the row limit keeps the cleanup small for each commit. The
  // subquery is there because DELETE with its own LIMIT needs a special SQLite build option.
  forget->BindInt(1, mark.forgetBeforeMicros);
  forget->BindInt(2, CommitMark::kForgottenPerCommit);
  return forget->Run();
}

// Makes a commit repeatable under one key. If the second of three writes is refused, the first is
// undone, the refusal is recorded and committed, and the caller receives it; calling again with
// the same key returns that refusal without running the writes.
Result<void> SqliteStorage::CommitMarked(const std::vector<WriteOperation>& writes, const CommitMark& mark) {
  if (auto ready = RequireOpen(); !ready) return ready;
  SqliteTransaction transaction(connection_);
  if (auto begun = transaction.Begin(); !begun) return begun;
  auto recorded = RecordedAnswer(mark.key);
  if (!recorded) return recorded.error();
  // The key was answered before, so the stored answer is returned and the new `writes` are not
  // looked at.
  if (recorded.value()) return *recorded.value();
  // The writes run under a savepoint, so that a refusal they meet halfway is undone and
  // recorded alone.
  if (auto saved = connection_.Execute("SAVEPOINT writes"); !saved) return saved;
  const Result<void> applied = ApplyWrites(writes);
  // Errors that are not to be recorded leave without a mark and without a commit, so a later call
  // with the same key runs the writes anew.
  if (!applied && !CommitMark::Recorded(applied.error())) return applied;
  if (!applied) {
    // ROLLBACK TO undoes the writes but keeps the savepoint itself on SQLite's stack, which is why
    // the RELEASE below is needed after a refusal as well as after success.
    if (auto undone = connection_.Execute("ROLLBACK TO writes"); !undone) return undone;
  }
  if (auto released = connection_.Execute("RELEASE writes"); !released) return released;
  // The mark shares the transaction with the writes. Were it committed apart, a crash in between
  // could leave writes without a mark, and a repeat would apply them twice.
  if (auto kept = Record(mark, applied); !kept) return kept;
  if (auto committed = transaction.Commit(); !committed) return committed;
  // May be a refusal even though the commit succeeded: what was committed then is the mark alone.
  return applied;
}

// A collection without a version row reports 0, which cannot be confused with a real version, as
// the first commit in a new store is numbered 1. A name listed twice yields one map entry.
Result<std::map<std::string, std::uint64_t>> SqliteStorage::CollectionVersions(const std::vector<std::string>& collections) {
  if (auto ready = RequireOpen(); !ready) return ready.error();
  Error error;
  SqliteStatement* read = Statement("SELECT seq FROM collection_versions WHERE collection = ?", error);
  if (read == nullptr) return error;
  std::map<std::string, std::uint64_t> versions;
  for (const std::string& collection : collections) {
    read->BindText(1, collection);
    versions[collection] = read->Step() ? static_cast<std::uint64_t>(read->ColumnInt(0)) : 0;
    const bool failed = read->failed();
    const Error stepError = read->error();
    read->Reset();
    if (failed) return stepError;
  }
  return versions;
}

// SQLite's data_version changes when another connection commits to the file, not when this one
// does, so own writes are not reported. The call remembers the number it saw: after one foreign
// commit the first call returns true and the next false.
Result<bool> SqliteStorage::ChangedElsewhere() {
  Error error;
  SqliteStatement* read = Statement("PRAGMA data_version", error);
  if (read == nullptr) return error;
  const std::int64_t version = read->Step() ? read->ColumnInt(0) : 0;
  read->Reset();
  const bool changed = !lastDataVersion_ || *lastDataVersion_ != version;
  lastDataVersion_ = version;
  return changed;
}

// Declares the index and fills it in one transaction. No other writer can add a document between
// the scan and the commit, and later writes find the definition through LoadCompositeIndexes.
Result<void> SqliteStorage::EnsureCompositeIndex(const CompositeIndex& index) {
  if (auto ready = RequireOpen(); !ready) return ready;
  SqliteTransaction transaction(connection_);
  if (auto begun = transaction.Begin(); !begun) return begun;
  Error error;
  SqliteStatement* define =
      Statement("INSERT OR IGNORE INTO composite_definitions(collection_id, array_field, sort_field) VALUES (?, ?, ?)", error);
  if (define == nullptr) return error;
  define->BindText(1, index.collectionId);
  define->BindText(2, index.arrayField);
  define->BindText(3, index.sortField);
  if (auto done = define->Run(); !done) return done;
  // INSERT OR IGNORE changes no row when the definition exists, and its entries were filled in
  // when it was first declared. This must be asked right after that insert, as another statement
  // would replace the count.
  if (connection_.changes() == 0) return transaction.Commit();

  // A new index: fill it from the documents already stored.
  SqliteStatement* scan = Statement("SELECT collection, id, data FROM documents", error);
  if (scan == nullptr) return error;
  struct Pending {
    std::string collection, id;
    Map fields;
  };
  // Matching documents are gathered first and the scan is finished before index rows are inserted.
  // This holds their decoded fields in memory at once, so the cost grows with the collections the
  // index covers.
  std::vector<Pending> pending;
  while (scan->Step()) {
    std::string collection = scan->ColumnText(0);
    if (!index.AppliesTo(collection)) continue;
    auto fields = ValueCodec::Decode(scan->ColumnText(2));
    if (!fields) {
      scan->Reset();
      return fields.error();
    }
    pending.push_back(Pending{std::move(collection), scan->ColumnText(1), std::move(fields.value())});
  }
  scan->Reset();
  const std::vector<CompositeIndex> only{index};
  SqliteStatement* add = Statement(kAddCompositeEntry, error);
  if (add == nullptr) return error;
  for (const Pending& document : pending) {
    for (const CompositeEntry& entry : IndexEntries::Composites(document.fields, only)) {
      BindCompositeEntry(*add, document.collection, document.id, entry);
      if (auto done = add->Run(); !done) return done;
    }
  }
  return transaction.Commit();
}

// The account and its first documents commit together, so a refused document write leaves no
// account behind.
Result<void> SqliteStorage::CreateAccount(const AccountRecord& account, const std::vector<WriteOperation>& documents) {
  if (auto ready = RequireOpen(); !ready) return ready;
  SqliteTransaction transaction(connection_);
  if (auto begun = transaction.Begin(); !begun) return begun;
  Error error;
  SqliteStatement* taken = Statement("SELECT 1 FROM accounts WHERE email = ?", error);
  if (taken == nullptr) return error;
  taken->BindText(1, account.email);
  // Looking first gives the caller AlreadyExists instead of a bare constraint error from the
  // UNIQUE column. The look and the insert share the transaction, so no other process can take the
  // address in between.
  const bool exists = taken->Step();
  taken->Reset();
  if (exists) return MakeError(ErrorCode::AlreadyExists, "an account with this e-mail already exists");
  SqliteStatement* insert = Statement("INSERT INTO accounts(uid, email, password_hash, created_micros) VALUES (?, ?, ?, ?)", error);
  if (insert == nullptr) return error;
  insert->BindText(1, account.userId);
  insert->BindText(2, account.email);
  insert->BindText(3, account.passwordHash);
  insert->BindInt(4, account.createdMicros);
  if (auto done = insert->Run(); !done) return done;
  if (auto applied = ApplyWrites(documents); !applied) return applied;
  return transaction.Commit();
}

// SQLite can bind values but not column names, so `column` is joined into the SQL text. It must
// stay a fixed name from the code, as in the two callers below; the key is bound. Both columns are
// unique, so one row at most can match.
Result<std::optional<AccountRecord>> SqliteStorage::FindAccountWhere(const std::string& column, const std::string& key) {
  if (auto ready = RequireOpen(); !ready) return ready.error();
  Error error;
  SqliteStatement* read = Statement("SELECT uid, email, password_hash, created_micros FROM accounts WHERE " + column + " = ?", error);
  if (read == nullptr) return error;
  read->BindText(1, key);
  std::optional<AccountRecord> found;
  if (read->Step()) found = ReadAccount(*read);
  read->Reset();
  return found;
}

Result<std::optional<AccountRecord>> SqliteStorage::FindAccountByEmail(const std::string& email) { return FindAccountWhere("email", email); }

Result<std::optional<AccountRecord>> SqliteStorage::FindAccountById(const std::string& userId) { return FindAccountWhere("uid", userId); }

Result<std::vector<AccountRecord>> SqliteStorage::ListAccounts() {
  if (auto ready = RequireOpen(); !ready) return ready.error();
  Error error;
  // The column has SQLite's default binary collation, so capitals sort before small letters: "Zoe"
  // comes before "amy".
  SqliteStatement* read = Statement("SELECT uid, email, password_hash, created_micros FROM accounts ORDER BY email", error);
  if (read == nullptr) return error;
  std::vector<AccountRecord> accounts;
  while (read->Step()) accounts.push_back(ReadAccount(*read));
  read->Reset();
  return accounts;
}

// A single statement is its own transaction in SQLite, so none is opened here. Saving an existing
// session id replaces the whole row, including its user and creation time.
Result<void> SqliteStorage::SaveSession(const SessionRecord& session) {
  if (auto ready = RequireOpen(); !ready) return ready;
  Error error;
  SqliteStatement* insert =
      Statement("INSERT OR REPLACE INTO sessions(session_id, uid, secret_hash, created_micros) VALUES (?, ?, ?, ?)", error);
  if (insert == nullptr) return error;
  insert->BindText(1, session.sessionId);
  insert->BindText(2, session.userId);
  insert->BindBlob(3, session.secretHash);
  insert->BindInt(4, session.createdMicros);
  return insert->Run();
}

// Returns the stored hash and creation time as they are. Comparing the secret and judging the
// session's age are left to the caller.
Result<std::optional<SessionRecord>> SqliteStorage::FindSession(const std::string& sessionId) {
  if (auto ready = RequireOpen(); !ready) return ready.error();
  Error error;
  SqliteStatement* read = Statement("SELECT session_id, uid, secret_hash, created_micros FROM sessions WHERE session_id = ?", error);
  if (read == nullptr) return error;
  read->BindText(1, sessionId);
  std::optional<SessionRecord> found;
  if (read->Step()) found = SessionRecord{read->ColumnText(0), read->ColumnText(1), read->ColumnBlob(2), read->ColumnInt(3)};
  read->Reset();
  return found;
}

// Deleting an unknown session id succeeds, since a DELETE that matches no row is not an error in
// SQLite.
Result<void> SqliteStorage::DeleteSession(const std::string& sessionId) {
  if (auto ready = RequireOpen(); !ready) return ready;
  Error error;
  SqliteStatement* remove = Statement("DELETE FROM sessions WHERE session_id = ?", error);
  if (remove == nullptr) return error;
  remove->BindText(1, sessionId);
  return remove->Run();
}

// The SQL must select key_id, public_key and secret_key in that order. Binding is skipped when no
// binding is given, because the query for the newest key has no placeholder.
Result<std::optional<SigningKey>> SqliteStorage::ReadSigningKey(const std::string& sql, const std::string& binding) {
  Error error;
  SqliteStatement* read = Statement(sql, error);
  if (read == nullptr) return error;
  if (!binding.empty()) read->BindText(1, binding);
  std::optional<SigningKey> found;
  if (read->Step()) found = SigningKey{read->ColumnText(0), read->ColumnBlob(1), read->ColumnBlob(2)};
  read->Reset();
  return found;
}

// With a null `create` this only reads and may return an empty optional. Otherwise it returns the
// existing key, or stores the offered one if there is none, so the caller must use the key
// returned and not assume it is its own.
Result<std::optional<SigningKey>> SqliteStorage::CurrentSigningKey(const SigningKey* create) {
  if (auto ready = RequireOpen(); !ready) return ready.error();
  // The key id breaks ties between equal creation times, so every process picks the same key.
  const std::string newest = "SELECT key_id, public_key, secret_key FROM signing_keys ORDER BY created_micros DESC, key_id LIMIT 1";
  if (create == nullptr) return ReadSigningKey(newest, "");
  SqliteTransaction transaction(connection_);
  if (auto begun = transaction.Begin(); !begun) return begun.error();
  // Read after the transaction has begun. When two processes start together, the second waits for
  // the first to commit, finds its key here and drops its own offer.
  auto existing = ReadSigningKey(newest, "");
  if (!existing || existing.value()) return existing;
  Error error;
  SqliteStatement* insert = Statement("INSERT INTO signing_keys(key_id, public_key, secret_key, created_micros) VALUES (?, ?, ?, 0)", error);
  if (insert == nullptr) return error;
  insert->BindText(1, create->keyId);
  insert->BindBlob(2, create->publicKey);
  insert->BindBlob(3, create->secretKey);
  if (auto done = insert->Run(); !done) return done.error();
  if (auto committed = transaction.Commit(); !committed) return committed.error();
  return std::optional<SigningKey>(*create);
}

Result<std::optional<SigningKey>> SqliteStorage::FindSigningKey(const std::string& keyId) {
  if (auto ready = RequireOpen(); !ready) return ready.error();
  return ReadSigningKey("SELECT key_id, public_key, secret_key FROM signing_keys WHERE key_id = ?", keyId);
}

// An unknown key gives an empty optional, while a stored text that cannot be decoded gives an
// error.
Result<std::optional<Value>> SqliteStorage::ReadSetting(const std::string& key) {
  if (auto ready = RequireOpen(); !ready) return ready.error();
  Error error;
  SqliteStatement* read = Statement("SELECT value FROM settings WHERE key = ?", error);
  if (read == nullptr) return error;
  read->BindText(1, key);
  std::optional<std::string> text;
  if (read->Step()) text = read->ColumnText(0);
  read->Reset();
  if (!text) return std::optional<Value>();
  auto decoded = ValueCodec::Decode(*text);
  if (!decoded) return decoded.error();
  // Unwraps the one-entry map that WriteSetting stores; a map without "v" counts as no setting.
  const auto found = decoded.value().find("v");
  return found == decoded.value().end() ? std::optional<Value>() : std::optional<Value>(found->second);
}

// The value is wrapped in a map under "v" so that it can go through the same codec as document
// fields. ReadSetting looks for that name, so the two must change together. An existing setting is
// replaced.
Result<void> SqliteStorage::WriteSetting(const std::string& key, const Value& value) {
  if (auto ready = RequireOpen(); !ready) return ready;
  auto encoded = ValueCodec::Encode(Map{{"v", value}});
  if (!encoded) return encoded.error();
  Error error;
  SqliteStatement* write = Statement("INSERT OR REPLACE INTO settings(key, value) VALUES (?, ?)", error);
  if (write == nullptr) return error;
  write->BindText(1, key);
  write->BindText(2, encoded.value());
  return write->Run();
}

}  // namespace backend
