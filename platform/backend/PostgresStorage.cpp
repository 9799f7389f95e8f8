/*
 * Keeps documents, their index entries, accounts, sessions, signing keys and settings in the
 * PostgreSQL tables of one schema. Open must succeed first; operations on the data then pass
 * through Ready, which renews a lost connection, and those that change data also through Writable.
 * Document writes and new accounts meet in CommitAttempt, which locks and reads in one batch,
 * works out the outcome in memory, and sends the changes with COMMIT in a second. Advisory locks
 * named by LockKey keep processes sharing the schema in step, and a note sent with a commit lets
 * ChangedElsewhere notice it in another process.
 */
#include "backend/PostgresStorage.h"

#include <algorithm>
#include <limits>
#include <set>

#include "backend/IndexEntries.h"
#include "backend/OrderedBytes.h"
#include "backend/QueryEvaluator.h"
#include "backend/QueryPlan.h"
#include "backend/ValueCodec.h"
#include "backend/WriteEffect.h"

namespace backend {

namespace {

// Key texts are compared by their bytes, as the in-memory evaluator and SQLite do.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key text COLLATE "C" PRIMARY KEY, value bigint NOT NULL);
CREATE SEQUENCE IF NOT EXISTS write_seq;
CREATE TABLE IF NOT EXISTS documents(
  collection text COLLATE "C" NOT NULL, id text COLLATE "C" NOT NULL, data text NOT NULL, seq bigint NOT NULL,
  PRIMARY KEY(collection, id));
CREATE TABLE IF NOT EXISTS collection_versions(collection text COLLATE "C" PRIMARY KEY, seq bigint NOT NULL);
CREATE TABLE IF NOT EXISTS field_index(
  collection text COLLATE "C" NOT NULL, field text COLLATE "C" NOT NULL, member bigint NOT NULL, kind bigint NOT NULL,
  value bytea NOT NULL, doc_id text COLLATE "C" NOT NULL,
  PRIMARY KEY(collection, field, member, kind, value, doc_id));
CREATE TABLE IF NOT EXISTS composite_definitions(
  collection_id text COLLATE "C" NOT NULL, array_field text COLLATE "C" NOT NULL, sort_field text COLLATE "C" NOT NULL,
  PRIMARY KEY(collection_id, array_field, sort_field));
CREATE TABLE IF NOT EXISTS composite_index(
  collection text COLLATE "C" NOT NULL, array_field text COLLATE "C" NOT NULL, sort_field text COLLATE "C" NOT NULL,
  member_kind bigint NOT NULL, member bytea NOT NULL, sort_kind bigint NOT NULL, sort_value bytea NOT NULL,
  doc_id text COLLATE "C" NOT NULL,
  PRIMARY KEY(collection, array_field, sort_field, member_kind, member, sort_kind, sort_value, doc_id));
CREATE TABLE IF NOT EXISTS accounts(
  uid text COLLATE "C" PRIMARY KEY, email text COLLATE "C" NOT NULL UNIQUE, password_hash text NOT NULL,
  created_micros bigint NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(
  session_id text COLLATE "C" PRIMARY KEY, uid text NOT NULL, secret_hash bytea NOT NULL, created_micros bigint NOT NULL);
CREATE TABLE IF NOT EXISTS signing_keys(
  key_id text COLLATE "C" PRIMARY KEY, public_key bytea NOT NULL, secret_key bytea NOT NULL, created_micros bigint NOT NULL);
CREATE TABLE IF NOT EXISTS settings(key text COLLATE "C" PRIMARY KEY, value text NOT NULL);
CREATE TABLE IF NOT EXISTS commit_marks(
  key text COLLATE "C" PRIMARY KEY, made_micros bigint NOT NULL, refusal_code text NOT NULL, refusal_detail text NOT NULL);
CREATE INDEX IF NOT EXISTS commit_marks_by_time ON commit_marks(made_micros);
INSERT INTO meta(key, value) VALUES ('schema_version', 1) ON CONFLICT (key) DO NOTHING;
)sql";

const char* kLoadDefinitions = "SELECT collection_id, array_field, sort_field FROM composite_definitions";
// Commits take the shared form on the list of composite indexes and so run side by side, while
// EnsureCompositeIndex takes the exclusive form and waits for them. Locks of the xact kind end
// with their transaction, so nothing here unlocks them.
const char* kLockShared = "SELECT pg_advisory_xact_lock_shared($1)";
const char* kLockExclusive = "SELECT pg_advisory_xact_lock($1)";
// Sorted, so that two commits never wait for each other's locks in a circle.
const char* kLockDocuments = "SELECT count(pg_advisory_xact_lock(k)) FROM (SELECT k FROM unnest($1::bigint[]) AS k ORDER BY k) AS sorted";
// WITH ORDINALITY numbers the requested pairs from 1, and CommitAttempt matches rows to documents
// by that number, since a join promises no order. A document that is not stored gives no row.
const char* kReadDocuments =
    "SELECT t.n, d.data FROM unnest($1::text[], $2::text[]) WITH ORDINALITY AS t(c, i, n) "
    "JOIN documents d ON d.collection = t.c AND d.id = t.i";
// PostgreSQL refuses an ON CONFLICT DO UPDATE that meets the same row twice in one statement, so
// the arrays must name a document once at most. CommitAttempt ensures this by keeping one entry
// per path.
const char* kUpsertDocuments =
    "INSERT INTO documents(collection, id, data, seq) SELECT c, i, x, $4 FROM unnest($1::text[], $2::text[], $3::text[]) AS t(c, i, x) "
    "ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data, seq = excluded.seq";
const char* kDeleteDocuments =
    "DELETE FROM documents d USING unnest($1::text[], $2::text[]) AS t(c, i) WHERE d.collection = t.c AND d.id = t.i";
const char* kRemoveFieldEntries =
    "DELETE FROM field_index f USING unnest($1::text[], $2::text[], $3::text[], $4::bigint[], $5::bigint[], $6::bytea[]) "
    "AS t(c, i, fl, m, k, v) WHERE f.collection = t.c AND f.field = t.fl AND f.member = t.m AND f.kind = t.k AND f.value = t.v "
    "AND f.doc_id = t.i";
// SELECT * feeds the columns by position: the column list, the placeholder numbers and the order
// in FieldRows::Parameters must change together.
const char* kAddFieldEntries =
    "INSERT INTO field_index(collection, doc_id, field, member, kind, value) "
    "SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::bigint[], $5::bigint[], $6::bytea[]) ON CONFLICT DO NOTHING";
const char* kRemoveCompositeEntries =
    "DELETE FROM composite_index x USING unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::bigint[], $6::bytea[], $7::bigint[], "
    "$8::bytea[]) AS t(c, i, af, sf, mk, mv, sk, sv) WHERE x.collection = t.c AND x.array_field = t.af AND x.sort_field = t.sf "
    "AND x.member_kind = t.mk AND x.member = t.mv AND x.sort_kind = t.sk AND x.sort_value = t.sv AND x.doc_id = t.i";
// Filled by position from CompositeRows::Parameters, both by commits and by EnsureCompositeIndex
// when it fills a new index.
const char* kAddCompositeEntries =
    "INSERT INTO composite_index(collection, doc_id, array_field, sort_field, member_kind, member, sort_kind, sort_value) "
    "SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::bigint[], $6::bytea[], $7::bigint[], $8::bytea[]) "
    "ON CONFLICT DO NOTHING";
// Sorted, like the document locks.
const char* kBumpCollections =
    "INSERT INTO collection_versions(collection, seq) SELECT c, 1 FROM unnest($1::text[]) AS c ORDER BY c "
    "ON CONFLICT (collection) DO UPDATE SET seq = collection_versions.seq + 1";
const char* kReadCommitMark = "SELECT refusal_code, refusal_detail FROM commit_marks WHERE key = $1";
const char* kInsertCommitMark = "INSERT INTO commit_marks(key, made_micros, refusal_code, refusal_detail) VALUES ($1, $2, $3, $4)";
// PostgreSQL's DELETE takes no LIMIT, hence the inner SELECT, which picks the oldest marks first.
// The bound keeps the cleaning done by one commit small even when many marks have expired.
const char* kForgetCommitMarks =
    "DELETE FROM commit_marks WHERE key IN (SELECT key FROM commit_marks WHERE made_micros < $1 ORDER BY made_micros LIMIT $2)";
const char* kNotify = "SELECT pg_notify('seka_changes', $1)";
const char* kSelectAccount = "SELECT uid, email, password_hash, created_micros FROM accounts";
// key_id settles ties between equal times, so processes that see the same rows choose the same
// key.
const char* kNewestSigningKey = "SELECT key_id, public_key, secret_key FROM signing_keys ORDER BY created_micros DESC, key_id LIMIT 1";

// Rows fetched for an ordered query with a limit: the limit first, more when the in-memory
// judgement turned rows down. Kept as the bigint the LIMIT takes.
std::int64_t FetchSize(std::size_t rows) {
  // The cap is a quarter of the bigint range because RunQuery multiplies the last size by four
  // before calling this again; the product then still fits.
  return rows > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max() / 4) ? std::numeric_limits<std::int64_t>::max() / 4
                                                                                      : static_cast<std::int64_t>(rows);
}

// The 64-bit FNV-1a hash. Lock keys built from it must come out the same in each process that
// shares the database, which std::hash does not promise.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  // The unsigned type matters: a negative char would be sign-extended and change the upper bits of
  // the hash, giving different lock keys on platforms where char is signed.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// RunQuery and ExplainQuery plan with this same dialect, so an explanation describes the SQL that
// a run would use.
SqlDialect PostgresDialect() { return SqlDialect{true, "JOIN", OrderedBytes::AsValue}; }

// Ends the transaction with a rollback unless it was committed.
class RollbackUnlessCommitted {
 public:
  explicit RollbackUnlessCommitted(PostgresConnection& connection) : connection_(connection) {}
  ~RollbackUnlessCommitted() {
    // Also ends the advisory locks the transaction holds. If BEGIN itself failed, a ROLLBACK
    // outside a transaction draws only a warning, so the guard may be set up before BEGIN is sent.
    if (!committed_ && !connection_.broken()) connection_.Execute("ROLLBACK");
  }
  RollbackUnlessCommitted(const RollbackUnlessCommitted&) = delete;
  RollbackUnlessCommitted& operator=(const RollbackUnlessCommitted&) = delete;
  void Committed() { committed_ = true; }

 private:
  PostgresConnection& connection_;
  bool committed_ = false;
};

// The rows of one index table that a commit removes or adds, as the parallel arrays the
// unnest statements take.
struct FieldRows {
  // Index i across the vectors is one row. Add appends to all of them together, because unnest
  // would fill up a shorter array with nulls.
  std::vector<std::string> collections, ids, fields;
  std::vector<std::int64_t> members, kinds;
  std::vector<std::string> values;

  void Add(const std::string& collection, const std::string& id, const FieldEntry& entry) {
    collections.push_back(collection);
    ids.push_back(id);
    fields.push_back(entry.field);
    // The column is a bigint that forms part of the primary key, so the flag is stored as 1 or 0.
    members.push_back(entry.member ? 1 : 0);
    kinds.push_back(entry.key.kind);
    values.push_back(OrderedBytes::Of(entry.key.value));
  }
  PostgresParameters Parameters() const {
    PostgresParameters parameters;
    // This order is $1 to $6 of both field index statements.
    parameters.TextArray(collections).TextArray(ids).TextArray(fields).IntArray(members).IntArray(kinds).BytesArray(values);
    return parameters;
  }
};

struct CompositeRows {
  // Works like FieldRows: one Add is one row across all the vectors.
  std::vector<std::string> collections, ids, arrayFields, sortFields;
  std::vector<std::int64_t> memberKinds;
  std::vector<std::string> members;
  std::vector<std::int64_t> sortKinds;
  std::vector<std::string> sortValues;

  void Add(const std::string& collection, const std::string& id, const CompositeEntry& entry) {
    collections.push_back(collection);
    ids.push_back(id);
    arrayFields.push_back(entry.arrayField);
    sortFields.push_back(entry.sortField);
    memberKinds.push_back(entry.member.kind);
    members.push_back(OrderedBytes::Of(entry.member.value));
    sortKinds.push_back(entry.sort.kind);
    sortValues.push_back(OrderedBytes::Of(entry.sort.value));
  }
  PostgresParameters Parameters() const {
    PostgresParameters parameters;
    // This chain gives $1 to $4 and the next one $5 to $8, for the removing and the adding
    // statement alike.
    parameters.TextArray(collections).TextArray(ids).TextArray(arrayFields).TextArray(sortFields);
    parameters.IntArray(memberKinds).BytesArray(members).IntArray(sortKinds).BytesArray(sortValues);
    return parameters;
  }
};

// A document that a commit touches: as stored before it, and as its writes so far leave it.
struct TouchedDocument {
  ResourcePath path;
  std::string collection;
  // Empty means that the document was not stored when the commit read it.
  std::optional<Map> before;
  std::optional<Map> current;
  // Stays false when the writes merely deleted a document that was not there; the commit then
  // leaves it out of its changes.
  bool written = false;
};

// Reads by position, so it depends on the column order in kSelectAccount.
AccountRecord ReadAccount(const PostgresResult& rows, int row) {
  return AccountRecord{rows.Text(row, 0), rows.Text(row, 1), rows.Text(row, 2), rows.Int(row, 3)};
}

}  // namespace

// Advisory locks are shared by the whole database, so the schema is part of the key and stores in
// different schemas do not block each other. The zero byte keeps the two parts apart: without it,
// "ab" with "c" and "a" with "bc" would name the same lock. Two purposes whose hashes happen to
// agree share one lock and wait for each other.
std::int64_t PostgresStorage::LockKey(const std::string& purpose) const {
  return static_cast<std::int64_t>(Fnv1a(schema_ + '\0' + purpose));
}

// Sets up what belongs to a server session and is lost with it. That is why Open runs it on the
// first connection and Ready runs it again after a reconnect.
Result<void> PostgresStorage::StartSession() {
  PostgresParameters timeouts;
  timeouts.Text(std::to_string(settings_.statementTimeout.count()));
  // Limits how long a session may sit inside a transaction without sending anything, for example
  // between the two batches of a commit while it holds locks. It is twice the statement limit:
  // 30000 gives 60000. PostgreSQL reads such bare numbers as milliseconds.
  timeouts.Text(std::to_string(2 * settings_.statementTimeout.count()));
  auto session = connection_.Run(
      "SELECT set_config('statement_timeout', $1, false), set_config('idle_in_transaction_session_timeout', $2, false), "
      "current_schema()",
      timeouts);
  if (!session) return session.error();
  // current_schema() is null when the search_path names no schema that exists. Without a name
  // there would be nothing to build lock keys and change notes from.
  if (session.value().IsNull(0, 2)) {
    return MakeError(ErrorCode::FailedPrecondition, "the database connection has no schema to keep the store in (see its search_path)");
  }
  schema_ = session.value().Text(0, 2);
  if (settings_.readOnly) {
    // The server itself then refuses writes in this session, in addition to the check in Writable.
    if (auto readOnly = connection_.Run("SELECT set_config('default_transaction_read_only', 'on', false)"); !readOnly) return readOnly.error();
  }
  return connection_.Execute("LISTEN seka_changes");
}

Result<void> PostgresStorage::Writable() const {
  if (settings_.readOnly) return MakeError(ErrorCode::FailedPrecondition, "the store is open for reading only");
  return {};
}

Result<void> PostgresStorage::Ready() {
  if (!open_) return MakeError(ErrorCode::Unavailable, "the store is not open");
  if (!connection_.broken()) return {};
  // At most one attempt a second: the worker polls often, and a down server must not hold it.
  const auto now = std::chrono::steady_clock::now();
  // lastReconnect_ is empty before the first loss, so the first attempt is made at once.
  if (lastReconnect_ && now - *lastReconnect_ < std::chrono::seconds(1)) {
    return MakeError(ErrorCode::Unavailable, "the database connection is lost; connecting again shortly");
  }
  // Set before the attempt, so that a failed one also counts towards the waiting time.
  lastReconnect_ = now;
  if (auto again = connection_.Reconnect(); !again) return again;
  // The server keeps no notes for a session that has ended. Whatever was announced in between is
  // unknown, so the next ChangedElsewhere has to report a change.
  missedNotifications_ = true;
  return StartSession();
}

Result<void> PostgresStorage::CheckSchemaVersion() {
  auto version = connection_.Run("SELECT value FROM meta WHERE key = 'schema_version'");
  if (!version) return version.error();
  // A missing row counts as version 0. Versions up to kSchemaVersion pass, and only a higher one
  // is refused.
  const std::int64_t found = version.value().rows() > 0 ? version.value().Int(0, 0) : 0;
  if (found > kSchemaVersion) {
    return MakeError(ErrorCode::FailedPrecondition, "the store was made by a newer version (schema " + std::to_string(found) + ")");
  }
  return {};
}

// The statements skip what exists already, so this may run at each start. The lock is needed
// because two sessions running CREATE TABLE IF NOT EXISTS for the same table at the same moment
// can still collide in the catalogue.
Result<void> PostgresStorage::CreateSchema() {
  if (auto begun = connection_.Execute("BEGIN"); !begun) return begun;
  RollbackUnlessCommitted transaction(connection_);
  if (auto locked = connection_.Run(kLockExclusive, PostgresParameters().Int(LockKey("schema"))); !locked) return locked.error();
  if (auto created = connection_.Execute(kSchema); !created) return created;
  // Checked before the COMMIT, so that on a store with a higher version the tables just added are
  // rolled back.
  if (auto version = CheckSchemaVersion(); !version) return version;
  if (auto committed = connection_.Execute("COMMIT"); !committed) return committed;
  transaction.Committed();
  return {};
}

Result<void> PostgresStorage::Open() {
  if (open_) return {};
  if (auto opened = connection_.Open(settings_.connection); !opened) return opened;
  if (auto session = StartSession(); !session) return session;
  // Without permission to create, or when opened read-only, the store must be there already.
  // to_regclass looks the names up through the search_path and gives null for a missing table
  // instead of an error.
  if (!settings_.create || settings_.readOnly) {
    auto exists = connection_.Run("SELECT to_regclass('meta') IS NOT NULL AND to_regclass('documents') IS NOT NULL");
    if (!exists) return exists.error();
    if (!exists.value().Bool(0, 0)) {
      return MakeError(ErrorCode::NotFound, "the database holds no store in the schema " + schema_);
    }
  }
  // A writable store goes through CreateSchema even if it existed, which adds tables it lacks; a
  // read-only one has just its version checked.
  if (auto schema = settings_.readOnly ? CheckSchemaVersion() : CreateSchema(); !schema) return schema;
  if (auto indexes = LoadCompositeIndexes(); !indexes) return indexes;
  // Drops notes that came in while opening, so that the first ChangedElsewhere reports only later
  // ones.
  connection_.TakeNotifications();
  // Set last: after a failed step Ready keeps refusing, and Open can be called again.
  open_ = true;
  return {};
}

Result<void> PostgresStorage::LoadCompositeIndexes() {
  auto rows = connection_.Run(kLoadDefinitions);
  if (!rows) return rows.error();
  // Cleared only once the query has succeeded, so a failed load leaves the earlier list in place.
  compositeIndexes_.clear();
  for (int row = 0; row < rows.value().rows(); ++row) {
    compositeIndexes_.push_back(CompositeIndex{rows.value().Text(row, 0), rows.value().Text(row, 1), rows.value().Text(row, 2)});
  }
  return {};
}

Result<std::optional<StoredDocument>> PostgresStorage::ReadDocument(const ResourcePath& path) {
  if (auto ready = Ready(); !ready) return ready.error();
  auto rows = connection_.Run("SELECT data, seq FROM documents WHERE collection = $1 AND id = $2",
                              PostgresParameters().Text(path.Parent().ToString()).Text(path.id()));
  if (!rows) return rows.error();
  // A document that does not exist is an empty optional and not an error; errors are left for a
  // failed query or data that cannot be decoded.
  if (rows.value().rows() == 0) return std::optional<StoredDocument>();
  auto fields = ValueCodec::Decode(rows.value().Text(0, 0));
  if (!fields) return fields.error();
  return std::optional<StoredDocument>(StoredDocument{path, std::move(fields.value()), static_cast<std::uint64_t>(rows.value().Int(0, 1))});
}

Result<std::vector<StoredDocument>> PostgresStorage::RunQuery(const QuerySpec& query) {
  if (auto ready = Ready(); !ready) return ready.error();
  if (auto invalid = query.Validate()) return *invalid;
  const QueryPlan plan = QueryPlan::For(query, compositeIndexes_, PostgresDialect());
  PostgresParameters bindings;
  for (const Value& binding : plan.bindings) {
    if (!bindings.PlanValue(binding)) return MakeError(ErrorCode::Internal, "a query plan bound a value of an unexpected type");
  }
  // Rows arrive in order: fetch as many as the limit asks, and more only when some were
  // turned down.
  const bool limited = plan.ordered && query.limit.has_value();
  // The limit takes the placeholder after the plan's own: with three bindings it is $4.
  const std::string sql = limited ? plan.sql + " LIMIT $" + std::to_string(bindings.count() + 1) : plan.sql;
  std::int64_t fetch = limited ? FetchSize(*query.limit) : 0;
  const QueryEvaluator evaluator(query);
  std::vector<StoredDocument> found;
  while (true) {
    // Copied in each round, so that the fetch size is added to the plan's bindings once and not on
    // top of the previous round's.
    PostgresParameters parameters = bindings;
    if (limited) parameters.Int(fetch);
    auto rows = connection_.Run(sql, parameters);
    if (!rows) return rows.error();
    // A further round runs the query again from its start with a larger limit, so the earlier
    // finds would otherwise appear twice.
    found.clear();
    for (int row = 0; row < rows.value().rows(); ++row) {
      const std::string id = rows.value().Text(row, 0);
      auto fields = ValueCodec::Decode(rows.value().Text(row, 1));
      if (!fields) return fields.error();
      // The index may deliver more rows than the query means, so the evaluator has the last word
      // on the conditions and the cursor.
      if (!evaluator.Matches(id, fields.value()) || !evaluator.IsAfterCursor(id, fields.value())) continue;
      found.push_back(StoredDocument{query.collection.Child(id), std::move(fields.value()), static_cast<std::uint64_t>(rows.value().Int(row, 2))});
      if (limited && found.size() >= *query.limit) break;
    }
    // Ends when the limit is reached or when the server returned fewer rows than asked for, which
    // means that none are left. A limit of 0 fetches nothing and ends here in the first round.
    if (!limited || found.size() >= *query.limit || rows.value().rows() < fetch) break;
    // With a limit of 10 the rounds ask for 10, 40, 160 rows and so on, so a query that turns down
    // many rows needs few round trips.
    fetch = FetchSize(static_cast<std::size_t>(fetch) * 4);
  }
  // No LIMIT was sent for such a plan, so the evaluator has the complete set of matches to work
  // on.
  if (!plan.ordered) evaluator.Arrange(found);
  return found;
}

Result<std::vector<std::string>> PostgresStorage::ExplainQuery(const QuerySpec& query) {
  if (auto ready = Ready(); !ready) return ready.error();
  const QueryPlan plan = QueryPlan::For(query, compositeIndexes_, PostgresDialect());
  PostgresParameters parameters;
  for (const Value& binding : plan.bindings) parameters.PlanValue(binding);
  // Plain EXPLAIN only plans the query and does not run it.
  std::string sql = "EXPLAIN " + plan.sql;
  // Uses the LIMIT of RunQuery's first round, because the server may choose another plan when it
  // knows that few rows are wanted.
  if (plan.ordered && query.limit) {
    sql += " LIMIT $" + std::to_string(parameters.count() + 1);
    parameters.Int(FetchSize(*query.limit));
  }
  auto rows = connection_.Run(sql, parameters);
  if (!rows) return rows.error();
  std::vector<std::string> lines{"plan: " + plan.description};
  for (int row = 0; row < rows.value().rows(); ++row) lines.push_back(rows.value().Text(row, 0));
  return lines;
}

Result<void> PostgresStorage::Commit(const std::vector<WriteOperation>& writes) { return CommitRetried(writes, nullptr, nullptr); }

Result<void> PostgresStorage::CommitMarked(const std::vector<WriteOperation>& writes, const CommitMark& mark) {
  return CommitRetried(writes, nullptr, &mark);
}

// Account and mark are optional and null when not wanted; the public callers pass at most one of
// them.
Result<void> PostgresStorage::CommitRetried(const std::vector<WriteOperation>& writes, const AccountRecord* account, const CommitMark* mark) {
  if (auto ready = Ready(); !ready) return ready;
  if (auto writable = Writable(); !writable) return writable;
  // A deadlock or serialization failure rolled everything back, so the commit may run again.
  Result<void> done;
  for (int attempt = 0; attempt < 3; ++attempt) {
    done = CommitAttempt(writes, account, mark);
    // Stops at success or at a failure that a repeat would not cure. Another attempt starts from
    // nothing: it takes the locks again, reads the documents afresh and judges the writes against
    // what it finds. After the third the last error is returned.
    if (done || !connection_.lastFailureRetryable()) break;
  }
  return done;
}

Result<void> PostgresStorage::CommitAttempt(const std::vector<WriteOperation>& writes, const AccountRecord* account, const CommitMark* mark) {
  std::vector<TouchedDocument> touched;
  std::map<std::string, std::size_t> byPath;
  for (const WriteOperation& write : writes) {
    // Checked before anything is sent, so a malformed write costs no transaction.
    if (auto invalid = WriteEffect::Check(write)) return *invalid;
    // Several writes to one path share a single entry. emplace reports false for a repeated path;
    // for a new one the stored number is the index that push_back is about to fill.
    if (byPath.emplace(write.path.ToString(), touched.size()).second) {
      touched.push_back(TouchedDocument{write.path, write.path.Parent().ToString(), std::nullopt, std::nullopt, false});
    }
  }
  // An account may come without documents. The arrays below are then empty, and unnest of an empty
  // array simply gives no rows.
  if (touched.empty() && account == nullptr) return {};

  // One round trip: begin, lock, and read what the writes start from.
  std::vector<std::int64_t> locks;
  std::vector<std::string> collections, ids;
  for (const auto& [path, index] : byPath) {
    locks.push_back(LockKey("document " + path));
    collections.push_back(touched[index].collection);
    ids.push_back(touched[index].path.id());
  }
  // A commit's mark is locked like a document: a repeat made elsewhere meanwhile waits, then
  // reads the first one's record.
  if (mark != nullptr) locks.push_back(LockKey("commit mark " + mark->key));
  std::sort(locks.begin(), locks.end());
  // Different paths can hash to the same key; one lock then serves them both.
  locks.erase(std::unique(locks.begin(), locks.end()), locks.end());
  // The results are read by position further down: 3 holds the index definitions, 4 the sequence
  // number, 5 the documents and 6 the account, if there is one. A statement put in between shifts
  // these numbers. The locks come before the reads because, at PostgreSQL's default isolation
  // level, each statement sees what was committed before it began; the documents are thus read as
  // the previous holder of the lock left them.
  std::vector<PostgresStatement> opening{
      {"BEGIN", {}},
      {kLockShared, PostgresParameters().Int(LockKey("composite indexes"))},
      {kLockDocuments, PostgresParameters().IntArray(locks)},
      {kLoadDefinitions, {}},
      {"SELECT nextval('write_seq')", {}},
      {kReadDocuments, PostgresParameters().TextArray(collections).TextArray(ids)},
  };
  if (account != nullptr) {
    opening.push_back({"INSERT INTO accounts(uid, email, password_hash, created_micros) VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING RETURNING uid",
                       PostgresParameters().Text(account->userId).Text(account->email).Text(account->passwordHash).Int(account->createdMicros)});
  }
  // The position of the mark's result: 6 without an account, 7 with one.
  const std::size_t recordedAt = opening.size();
  if (mark != nullptr) opening.push_back({kReadCommitMark, PostgresParameters().Text(mark->key)});
  // Stands before the batch because BEGIN is part of it: if a later statement fails, a transaction
  // is open and has to be ended. The early returns below rely on it as well.
  RollbackUnlessCommitted transaction(connection_);
  auto opened = connection_.Run(opening);
  if (!opened) return opened.error();
  // ON CONFLICT DO NOTHING with RETURNING gives no row when an account is in the way, so a taken
  // e-mail is noticed without a failed statement.
  if (account != nullptr && opened.value()[6].rows() == 0) return MakeError(ErrorCode::AlreadyExists, "an account with this e-mail already exists");
  // This commit was answered before. The recorded answer is given again and the writes are not
  // applied a second time.
  if (mark != nullptr && opened.value()[recordedAt].rows() > 0) {
    const PostgresResult& recorded = opened.value()[recordedAt];
    return CommitMark::AnswerOf(recorded.Text(0, 0), recorded.Text(0, 1));
  }
  const PostgresResult& definitions = opened.value()[3];
  // Another process may have declared an index since the list was last loaded. Under the shared
  // lock it cannot change until this transaction ends, so the entries written below cover all the
  // indexes there are.
  compositeIndexes_.clear();
  for (int row = 0; row < definitions.rows(); ++row) {
    compositeIndexes_.push_back(CompositeIndex{definitions.Text(row, 0), definitions.Text(row, 1), definitions.Text(row, 2)});
  }
  // Drawn after the document locks were granted, so commits to the same document get rising
  // numbers in the order in which they commit. A failed commit leaves a gap, as sequences are not
  // rolled back.
  const std::int64_t seq = opened.value()[4].Int(0, 0);
  const PostgresResult& stored = opened.value()[5];
  std::vector<std::size_t> readOrder;
  // The arrays were sent in the sorted order of byPath, while touched is in order of first
  // appearance. Writes to b/2 and then a/1 make touched {b/2, a/1}, but a/1 is sent first, so
  // readOrder is {1, 0} and the row numbered 1 belongs to touched[1].
  for (const auto& [path, index] : byPath) readOrder.push_back(index);
  for (int row = 0; row < stored.rows(); ++row) {
    auto fields = ValueCodec::Decode(stored.Text(row, 1));
    if (!fields) return fields.error();
    TouchedDocument& document = touched[readOrder[static_cast<std::size_t>(stored.Int(row, 0) - 1)]];
    document.before = std::move(fields.value());
    document.current = document.before;
  }

  for (const WriteOperation& write : writes) {
    TouchedDocument& document = touched[byPath[write.path.ToString()]];
    // Judged against current, which already holds the effect of earlier writes in this commit: an
    // update may follow the creation of the same document.
    auto after = WriteEffect::After(document.current, write);
    // Recorded decides which refusals are final enough to keep. Others are returned without a
    // record, so that a repeat under the same key is judged anew.
    if (!after && mark != nullptr && CommitMark::Recorded(after.error())) {
      // Nothing was sent yet: the refusal is recorded alone.
      std::vector<PostgresStatement> refusal = RecordMark(*mark, after.error());
      refusal.push_back({"COMMIT", {}});
      auto recorded = connection_.Run(refusal);
      if (!recorded) return recorded.error();
      transaction.Committed();
      return after.error();
    }
    if (!after) return after.error();
    // Leaves written as it is, so such a delete alone causes neither a new collection version nor
    // a change note.
    if (!document.current && !after.value()) continue;  // deleting what is not there
    document.current = std::move(after.value());
    document.written = true;
  }

  // A second round trip: every change, the change note, and the commit.
  std::vector<std::string> upsertCollections, upsertIds, upsertData, deleteCollections, deleteIds;
  std::set<std::string> writtenCollections;
  FieldRows fieldRemovals, fieldAdditions;
  CompositeRows compositeRemovals, compositeAdditions;
  for (const TouchedDocument& document : touched) {
    if (!document.written) continue;
    const std::string& id = document.path.id();
    // A document created and deleted within the same commit has neither current nor before, and so
    // needs no statement of its own. Its collection still counts as written.
    if (document.current) {
      auto encoded = ValueCodec::Encode(*document.current);
      if (!encoded) return encoded.error();
      upsertCollections.push_back(document.collection);
      upsertIds.push_back(id);
      upsertData.push_back(std::move(encoded.value()));
    } else if (document.before) {
      deleteCollections.push_back(document.collection);
      deleteIds.push_back(id);
    }
    writtenCollections.insert(document.collection);
    const Map* before = document.before ? &*document.before : nullptr;
    const Map* after = document.current ? &*document.current : nullptr;
    // Compares the stored state with the final one, however many writes lie between them, so
    // intermediate states never reach the index tables.
    const auto fieldChanges = IndexEntries::FieldChanges(before, after);
    for (const FieldEntry& entry : fieldChanges.removed) fieldRemovals.Add(document.collection, id, entry);
    for (const FieldEntry& entry : fieldChanges.added) fieldAdditions.Add(document.collection, id, entry);
    // Takes just the indexes that Of selects for this document's collection.
    const auto compositeChanges = IndexEntries::CompositeChanges(before, after, CompositeIndex::Of(compositeIndexes_, document.collection));
    for (const CompositeEntry& entry : compositeChanges.removed) compositeRemovals.Add(document.collection, id, entry);
    for (const CompositeEntry& entry : compositeChanges.added) compositeAdditions.Add(document.collection, id, entry);
  }
  std::vector<PostgresStatement> changes;
  if (!upsertIds.empty()) {
    changes.push_back({kUpsertDocuments, PostgresParameters().TextArray(upsertCollections).TextArray(upsertIds).TextArray(upsertData).Int(seq)});
  }
  if (!deleteIds.empty()) changes.push_back({kDeleteDocuments, PostgresParameters().TextArray(deleteCollections).TextArray(deleteIds)});
  // Removals go before additions, so that an entry named in both would still be there at the end.
  if (!fieldRemovals.ids.empty()) changes.push_back({kRemoveFieldEntries, fieldRemovals.Parameters()});
  if (!fieldAdditions.ids.empty()) changes.push_back({kAddFieldEntries, fieldAdditions.Parameters()});
  if (!compositeRemovals.ids.empty()) changes.push_back({kRemoveCompositeEntries, compositeRemovals.Parameters()});
  if (!compositeAdditions.ids.empty()) changes.push_back({kAddCompositeEntries, compositeAdditions.Parameters()});
  if (!writtenCollections.empty()) {
    // The set holds each collection once, which the upsert needs, as it cannot update the same row
    // twice. However many documents changed, the version rises by one.
    changes.push_back({kBumpCollections, PostgresParameters().TextArray({writtenCollections.begin(), writtenCollections.end()})});
    // PostgreSQL delivers a note only when its transaction commits, so listeners are not told of
    // changes that get rolled back. The payload is the schema, because the channel is shared by
    // the whole database.
    changes.push_back({kNotify, PostgresParameters().Text(schema_)});
  }
  if (mark != nullptr) {
    // An empty result stands for success. Recorded in the same transaction as the writes, the mark
    // exists exactly when they took effect.
    for (PostgresStatement& statement : RecordMark(*mark, {})) changes.push_back(std::move(statement));
  }
  changes.push_back({"COMMIT", {}});
  // Sending COMMIT along with the changes saves a round trip and shortens the time the locks are
  // held.
  auto committed = connection_.Run(changes);
  if (!committed) return committed.error();
  transaction.Committed();
  return {};
}

// Only builds the statements; the caller sends them inside its open transaction. Success is stored
// as an empty code and detail, a refusal as its code text and detail, and AnswerOf later receives
// the two to give the answer again.
std::vector<PostgresStatement> PostgresStorage::RecordMark(const CommitMark& mark, const Result<void>& answer) {
  return {
      {kInsertCommitMark, PostgresParameters()
                              .Text(mark.key)
                              .Int(mark.nowMicros)
                              .Text(answer ? std::string() : ErrorCodeText(answer.error().code))
                              .Text(answer ? std::string() : answer.error().detail)},
      {kForgetCommitMarks, PostgresParameters().Int(mark.forgetBeforeMicros).Int(CommitMark::kForgottenPerCommit)},
  };
}

Result<std::map<std::string, std::uint64_t>> PostgresStorage::CollectionVersions(const std::vector<std::string>& collections) {
  if (auto ready = Ready(); !ready) return ready.error();
  auto rows = connection_.Run("SELECT collection, seq FROM collection_versions WHERE collection = ANY($1::text[])",
                              PostgresParameters().TextArray(collections));
  if (!rows) return rows.error();
  std::map<std::string, std::uint64_t> versions;
  // Starts each requested collection at 0, so one that was never written is present in the answer
  // too. Its first write stores version 1, which differs from 0 and shows up as a change.
  for (const std::string& collection : collections) versions[collection] = 0;
  for (int row = 0; row < rows.value().rows(); ++row) versions[rows.value().Text(row, 0)] = static_cast<std::uint64_t>(rows.value().Int(row, 1));
  return versions;
}

Result<bool> PostgresStorage::ChangedElsewhere() {
  if (auto ready = Ready(); !ready) return ready.error();
  bool changed = false;
  // Read after Ready, since a reconnect brings a new server process and with it a new pid.
  const int self = connection_.serverPid();
  for (const PostgresNotification& notification : connection_.TakeNotifications()) {
    // The server also sends a session its own notes, which the pid filters out. The payload
    // filters out stores in other schemas of the same database.
    if (notification.senderPid != self && notification.payload == schema_) changed = true;
  }
  // Taking the notes can itself reveal that the connection is gone. If Ready fails here, nothing
  // is forgotten: a later successful reconnect sets missedNotifications_.
  if (connection_.broken()) {
    // Lost just now: connect again and count it as a change, since notes may be lost with it.
    if (auto ready = Ready(); !ready) return ready.error();
  }
  changed = changed || missedNotifications_;
  missedNotifications_ = false;
  return changed;
}

// The definition and the filling commit together. The exclusive lock waits for running commits and
// holds back new ones, so each document is either seen by the scan below or written by a commit
// that already knows the index.
Result<void> PostgresStorage::EnsureCompositeIndex(const CompositeIndex& index) {
  if (auto ready = Ready(); !ready) return ready;
  if (auto writable = Writable(); !writable) return writable;
  RollbackUnlessCommitted transaction(connection_);
  auto declared = connection_.Run(std::vector<PostgresStatement>{
      {"BEGIN", {}},
      {kLockExclusive, PostgresParameters().Int(LockKey("composite indexes"))},
      {"INSERT INTO composite_definitions(collection_id, array_field, sort_field) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING RETURNING 1",
       PostgresParameters().Text(index.collectionId).Text(index.arrayField).Text(index.sortField)},
  });
  if (!declared) return declared.error();
  // RETURNING gives a row only if the definition was new. A repeated call finds it there and skips
  // the costly fill.
  if (declared.value()[2].rows() > 0) {
    // A new index: fill it from the documents already stored, while no writer runs.
    auto documents = connection_.Run("SELECT collection, id, data FROM documents WHERE collection = $1 OR right(collection, length($1) + 1) = '/' || $1",
                                     PostgresParameters().Text(index.collectionId));
    if (!documents) return documents.error();
    // The entries are worked out for the new index alone, since the others are kept up to date by
    // the commits.
    const std::vector<CompositeIndex> only{index};
    CompositeRows rows;
    for (int row = 0; row < documents.value().rows(); ++row) {
      const std::string collection = documents.value().Text(row, 0);
      // The SQL only narrows down the scan; AppliesTo decides, so that filling follows the index's
      // own rule.
      if (!index.AppliesTo(collection)) continue;
      auto fields = ValueCodec::Decode(documents.value().Text(row, 2));
      if (!fields) return fields.error();
      for (const CompositeEntry& entry : IndexEntries::Composites(fields.value(), only)) rows.Add(collection, documents.value().Text(row, 1), entry);
    }
    if (!rows.ids.empty()) {
      if (auto filled = connection_.Run(kAddCompositeEntries, rows.Parameters()); !filled) return filled.error();
    }
  }
  if (auto committed = connection_.Execute("COMMIT"); !committed) return committed;
  transaction.Committed();
  // Loaded after the commit, so the list in memory never names an index that was rolled back.
  return LoadCompositeIndexes();
}

// Account and first documents share one transaction: if a document is refused, the account is not
// created either.
Result<void> PostgresStorage::CreateAccount(const AccountRecord& account, const std::vector<WriteOperation>& documents) {
  return CommitRetried(documents, &account, nullptr);
}

// The callers build the statement from fixed text; the value searched for travels only as $1.
Result<std::optional<AccountRecord>> PostgresStorage::FindAccount(const std::string& sql, const std::string& key) {
  if (auto ready = Ready(); !ready) return ready.error();
  auto rows = connection_.Run(sql, PostgresParameters().Text(key));
  if (!rows) return rows.error();
  if (rows.value().rows() == 0) return std::optional<AccountRecord>();
  return std::optional<AccountRecord>(ReadAccount(rows.value(), 0));
}

Result<std::optional<AccountRecord>> PostgresStorage::FindAccountByEmail(const std::string& email) {
  return FindAccount(std::string(kSelectAccount) + " WHERE email = $1", email);
}

Result<std::optional<AccountRecord>> PostgresStorage::FindAccountById(const std::string& userId) {
  return FindAccount(std::string(kSelectAccount) + " WHERE uid = $1", userId);
}

Result<std::vector<AccountRecord>> PostgresStorage::ListAccounts() {
  if (auto ready = Ready(); !ready) return ready.error();
  auto rows = connection_.Run(std::string(kSelectAccount) + " ORDER BY email");
  if (!rows) return rows.error();
  std::vector<AccountRecord> accounts;
  for (int row = 0; row < rows.value().rows(); ++row) accounts.push_back(ReadAccount(rows.value(), row));
  return accounts;
}

// Saving under an id that exists replaces that session's data.
Result<void> PostgresStorage::SaveSession(const SessionRecord& session) {
  if (auto ready = Ready(); !ready) return ready;
  if (auto writable = Writable(); !writable) return writable;
  auto saved = connection_.Run(
      "INSERT INTO sessions(session_id, uid, secret_hash, created_micros) VALUES ($1, $2, $3, $4) ON CONFLICT (session_id) DO UPDATE "
      "SET uid = excluded.uid, secret_hash = excluded.secret_hash, created_micros = excluded.created_micros",
      PostgresParameters().Text(session.sessionId).Text(session.userId).Bytes(session.secretHash).Int(session.createdMicros));
  if (!saved) return saved.error();
  return {};
}

Result<std::optional<SessionRecord>> PostgresStorage::FindSession(const std::string& sessionId) {
  if (auto ready = Ready(); !ready) return ready.error();
  auto rows = connection_.Run("SELECT session_id, uid, secret_hash, created_micros FROM sessions WHERE session_id = $1",
                              PostgresParameters().Text(sessionId));
  if (!rows) return rows.error();
  if (rows.value().rows() == 0) return std::optional<SessionRecord>();
  const PostgresResult& row = rows.value();
  return std::optional<SessionRecord>(SessionRecord{row.Text(0, 0), row.Text(0, 1), row.Bytes(0, 2), row.Int(0, 3)});
}

// Succeeds as well when there is no such session, so it may be repeated.
Result<void> PostgresStorage::DeleteSession(const std::string& sessionId) {
  if (auto ready = Ready(); !ready) return ready;
  if (auto writable = Writable(); !writable) return writable;
  auto removed = connection_.Run("DELETE FROM sessions WHERE session_id = $1", PostgresParameters().Text(sessionId));
  if (!removed) return removed.error();
  return {};
}

// Does not call Ready itself, because CurrentSigningKey uses it inside an open transaction, where
// a reconnect would lose both the transaction and its lock. Callers call Ready first.
Result<std::optional<SigningKey>> PostgresStorage::FindSigningKeyWhere(const std::string& sql, const PostgresParameters& parameters) {
  auto rows = connection_.Run(sql, parameters);
  if (!rows) return rows.error();
  if (rows.value().rows() == 0) return std::optional<SigningKey>();
  const PostgresResult& row = rows.value();
  return std::optional<SigningKey>(SigningKey{row.Text(0, 0), row.Bytes(0, 1), row.Bytes(0, 2)});
}

// With a null argument it only looks, which also works on a read-only store, and may come back
// empty. Otherwise the given key is stored if there is none yet.
Result<std::optional<SigningKey>> PostgresStorage::CurrentSigningKey(const SigningKey* create) {
  if (auto ready = Ready(); !ready) return ready.error();
  if (create == nullptr) return FindSigningKeyWhere(kNewestSigningKey, {});
  if (auto writable = Writable(); !writable) return writable.error();
  // Under a lock, so that backends starting together agree on one key.
  RollbackUnlessCommitted transaction(connection_);
  auto locked = connection_.Run(std::vector<PostgresStatement>{{"BEGIN", {}}, {kLockExclusive, PostgresParameters().Int(LockKey("signing keys"))}});
  if (!locked) return locked.error();
  // Looked up again under the lock: a process that waited for it now sees the key that the first
  // one stored.
  auto existing = FindSigningKeyWhere(kNewestSigningKey, {});
  // On this path the guard rolls back, which loses nothing, as no row was written, and frees the
  // lock. The key returned may differ from the one offered, so callers must go on with the result.
  if (!existing || existing.value()) return existing;
  auto inserted = connection_.Run(std::vector<PostgresStatement>{
      {"INSERT INTO signing_keys(key_id, public_key, secret_key, created_micros) VALUES ($1, $2, $3, 0)",
       PostgresParameters().Text(create->keyId).Bytes(create->publicKey).Bytes(create->secretKey)},
      {"COMMIT", {}}});
  if (!inserted) return inserted.error();
  transaction.Committed();
  return std::optional<SigningKey>(*create);
}

Result<std::optional<SigningKey>> PostgresStorage::FindSigningKey(const std::string& keyId) {
  if (auto ready = Ready(); !ready) return ready.error();
  return FindSigningKeyWhere("SELECT key_id, public_key, secret_key FROM signing_keys WHERE key_id = $1", PostgresParameters().Text(keyId));
}

Result<std::optional<Value>> PostgresStorage::ReadSetting(const std::string& key) {
  if (auto ready = Ready(); !ready) return ready.error();
  auto rows = connection_.Run("SELECT value FROM settings WHERE key = $1", PostgresParameters().Text(key));
  if (!rows) return rows.error();
  if (rows.value().rows() == 0) return std::optional<Value>();
  auto decoded = ValueCodec::Decode(rows.value().Text(0, 0));
  if (!decoded) return decoded.error();
  const auto found = decoded.value().find("v");
  // Settings are stored as a map with the single field v, the form that ValueCodec encodes. A map
  // without that field reads like a setting that was never written.
  return found == decoded.value().end() ? std::optional<Value>() : std::optional<Value>(found->second);
}

Result<void> PostgresStorage::WriteSetting(const std::string& key, const Value& value) {
  if (auto ready = Ready(); !ready) return ready;
  if (auto writable = Writable(); !writable) return writable;
  // Wraps the value in the one-field map that ReadSetting unpacks.
  auto encoded = ValueCodec::Encode(Map{{"v", value}});
  if (!encoded) return encoded.error();
  auto written = connection_.Run("INSERT INTO settings(key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                                 PostgresParameters().Text(key).Text(encoded.value()));
  if (!written) return written.error();
  return {};
}

}  // namespace backend
