/*
 * Wraps a libpq connection so that failures come back as Error values. Run prepares statement
 * texts it has not met, then sends the whole list as one pipeline and reads a result for each
 * before leaving pipeline mode. Leaving halfway marks the connection unsettled, and then broken()
 * holds and Run and Execute refuse until Reconnect. FailureOf handles errors the server reported,
 * LostConnection those of the connection itself; both set whether a retry makes sense.
 */
#include "backend/PostgresConnection.h"

#include <libpq-fe.h>

#include <optional>
#include <string_view>

namespace backend {

namespace {

// Statement texts beyond this many are sent unprepared, so that queries of ever new shapes
// cannot grow the server's and this cache without bound.
constexpr std::size_t kMaxPrepared = 500;

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Sorts an SQLSTATE by its first two characters, its class, except for the codes compared whole:
// 22P02 (unreadable text for a type) is InvalidArgument by its class, while 23503 (a foreign key)
// falls through to Internal although 23505 has a code of its own.
ErrorCode CodeOfState(const std::string& state) {
  if (state == "23505") return ErrorCode::AlreadyExists;
  if (state.rfind("08", 0) == 0 || state.rfind("53", 0) == 0 || state.rfind("57", 0) == 0 || state == "40001" || state == "40P01") {
    return ErrorCode::Unavailable;  // connection, resources, shutdown or cancel, a lost race
  }
  if (state.rfind("22", 0) == 0) return ErrorCode::InvalidArgument;
  return ErrorCode::Internal;
}

}  // namespace

PostgresConnection::~PostgresConnection() {
  if (connection_ != nullptr) PQfinish(connection_);
}

Result<bool> PostgresConnection::NamesPassword(const std::string& connection) {
  const bool uri = connection.rfind("postgresql://", 0) == 0 || connection.rfind("postgres://", 0) == 0;
  // The parser below would reject a bare name, though Open takes one through `dbname`.
  if (!uri && connection.find('=') == std::string::npos) return false;  // a database's name only
  char* failure = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.c_str(), &failure);
  if (options == nullptr) {
    PQfreemem(failure);  // it may quote the string, password and all
    return MakeError(ErrorCode::InvalidArgument,
                     "the database connection is neither a libpq connection string (host=... dbname=...) nor a postgresql:// URI");
  }
  bool password = false;
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    // An empty password counts as none. Only the given string is looked at, not the environment or
    // a password file.
    if (std::string_view(option->keyword) == "password" && option->val != nullptr && option->val[0] != '\0') password = true;
  }
  PQconninfoFree(options);
  return password;
}

Result<void> PostgresConnection::Open(const std::string& connection) {
  // A second Open keeps the existing connection, whatever string it is given.
  if (connection_ != nullptr) return {};
  // Later keywords win, and `dbname` expands to everything the given string names.
  const char* keywords[] = {"connect_timeout", "application_name", "client_encoding", "dbname", nullptr};
  const char* values[] = {"10", "seka-backend", "UTF8", connection.c_str(), nullptr};
  connection_ = PQconnectdbParams(keywords, values, 1);
  if (connection_ == nullptr) return MakeError(ErrorCode::Unavailable, "the database: out of memory");
  if (PQstatus(connection_) != CONNECTION_OK) {
    // Built before PQfinish, because the message belongs to the connection. A failed attempt still
    // returns an object that must be freed.
    Error error = LostConnection("connecting");
    PQfinish(connection_);
    connection_ = nullptr;
    return error;
  }
  // The server's notices ("already exists, skipping") are no failures and no one's to read.
  PQsetNoticeReceiver(connection_, [](void*, const PGresult*) {}, nullptr);
  return {};
}

// The status alone is not enough: a pipeline can be abandoned halfway while the socket still looks
// healthy.
bool PostgresConnection::broken() const { return connection_ == nullptr || unsettled_ || PQstatus(connection_) != CONNECTION_OK; }

Result<void> PostgresConnection::Reconnect() {
  if (connection_ == nullptr) return MakeError(ErrorCode::Unavailable, "the database connection was never opened");
  // The names belonged to the old session; kept, they would make Run execute statements the new
  // one does not know.
  prepared_.clear();
  unsettled_ = false;
  PQreset(connection_);
  // The connection object is kept on failure, so Reconnect can be called again.
  if (PQstatus(connection_) != CONNECTION_OK) return LostConnection("connecting again");
  return {};
}

Error PostgresConnection::LostConnection(const std::string& doing) {
  lastRetryable_ = false;
  // A pipeline left half read cannot be trusted with the next statement.
  if (connection_ != nullptr && PQpipelineStatus(connection_) != PQ_PIPELINE_OFF) unsettled_ = true;
  const char* message = connection_ != nullptr ? PQerrorMessage(connection_) : "";
  return MakeError(ErrorCode::Unavailable, "the database, " + doing + ": " + Trimmed(message != nullptr ? message : ""));
}

Error PostgresConnection::FailureOf(const pg_result* result) {
  const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
  const std::string sqlState = state != nullptr ? state : "";
  lastRetryable_ = sqlState == "40001" || sqlState == "40P01";
  // The server's own errors carry an SQLSTATE. Without one the error came from libpq, and on a
  // broken connection it is reported as a loss.
  if (sqlState.empty() && broken()) return LostConnection("running a statement");
  return MakeError(CodeOfState(sqlState), "the database: " + std::string(primary != nullptr ? primary : "failed") + " (" + sqlState + ")");
}

// Gives the server-side name for a statement's text, preparing it on first use. An empty name
// tells Run to send the text unprepared. The text alone is the key, so the parameter types of the
// first use are the ones prepared.
Result<std::string> PostgresConnection::PreparedName(const PostgresStatement& statement) {
  const auto known = prepared_.find(statement.sql);
  if (known != prepared_.end()) return known->second;
  if (prepared_.size() >= kMaxPrepared) return std::string();
  // Names run s1, s2 and so on. They stay unique because entries are never removed singly, only
  // all together in Reconnect.
  const std::string name = "s" + std::to_string(prepared_.size() + 1);
  PGresult* prepared =
      PQprepare(connection_, name.c_str(), statement.sql.c_str(), statement.parameters.count(), statement.parameters.types());
  if (prepared == nullptr) return LostConnection("preparing a statement");
  const PostgresResult owner(prepared);
  if (PQresultStatus(prepared) != PGRES_COMMAND_OK) return FailureOf(prepared);
  prepared_.emplace(statement.sql, name);
  return name;
}

Result<std::vector<PostgresResult>> PostgresConnection::Run(const std::vector<PostgresStatement>& statements) {
  lastRetryable_ = false;
  if (broken()) return LostConnection("sending");
  std::vector<std::string> names;
  // Done before the pipeline starts, since PQprepare waits for its answer and libpq refuses that
  // in pipeline mode. Each new text therefore costs a round trip of its own.
  for (const PostgresStatement& statement : statements) {
    auto name = PreparedName(statement);
    if (!name) return name.error();
    names.push_back(std::move(name.value()));
  }
  if (PQenterPipelineMode(connection_) != 1) return LostConnection("starting a pipeline");
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const PostgresParameters& parameters = statements[i].parameters;
    const std::vector<const char*> values = parameters.values();
    // The closing 1 asks for binary results, in both forms.
    const int sent = names[i].empty() ? PQsendQueryParams(connection_, statements[i].sql.c_str(), parameters.count(), parameters.types(),
                                                          values.data(), parameters.lengths(), parameters.formats(), 1)
                                      : PQsendQueryPrepared(connection_, names[i].c_str(), parameters.count(), values.data(),
                                                            parameters.lengths(), parameters.formats(), 1);
    if (sent != 1) return LostConnection("sending");
  }
  // Marks the end of the batch and makes the server send its results. Statements without a BEGIN
  // of their own form one implicit transaction up to here, so a failure undoes those before it as
  // well.
  if (PQpipelineSync(connection_) != 1) return LostConnection("sending");

  std::vector<PostgresResult> results;
  std::optional<Error> failure;
  // Reads on after a failure, because libpq leaves pipeline mode only once all results are taken.
  // With three statements and the second failing, the results are a success, the error and a
  // skipped one.
  for (std::size_t i = 0; i < statements.size(); ++i) {
    PGresult* result = PQgetResult(connection_);
    if (result == nullptr) return LostConnection("reading results");
    // Handed to its owner before anything else can return. libpq ends each statement's results
    // with a null, which the loop below reads up to.
    results.emplace_back(result);
    while (PGresult* extra = PQgetResult(connection_)) PQclear(extra);
    const ExecStatusType status = PQresultStatus(result);
    // Only the first failure is kept; the skipped statements after it must not replace its code or
    // the retry flag.
    if (!failure && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      failure = status == PGRES_PIPELINE_ABORTED ? MakeError(ErrorCode::Internal, "the database skipped a statement") : FailureOf(result);
    }
  }
  PGresult* sync = PQgetResult(connection_);
  if (sync == nullptr || PQresultStatus(sync) != PGRES_PIPELINE_SYNC) {
    if (sync != nullptr) PQclear(sync);
    return LostConnection("ending a pipeline");
  }
  PQclear(sync);
  if (PQexitPipelineMode(connection_) != 1) return LostConnection("ending a pipeline");
  if (failure) return *failure;
  return results;
}

Result<PostgresResult> PostgresConnection::Run(const std::string& sql, const PostgresParameters& parameters) {
  auto results = Run(std::vector<PostgresStatement>{PostgresStatement{sql, parameters}});
  if (!results) return results.error();
  // A successful Run returns one result per statement, so there is a front.
  return std::move(results.value().front());
}

Result<void> PostgresConnection::Execute(const std::string& sql) {
  lastRetryable_ = false;
  if (broken()) return LostConnection("sending");
  // PQexec takes several statements in one text but no parameters. It stops at the first that
  // fails and returns only the last result, which is the one checked.
  PGresult* result = PQexec(connection_, sql.c_str());
  if (result == nullptr) return LostConnection("running a statement");
  const PostgresResult owner(result);
  if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK) return FailureOf(result);
  return {};
}

std::vector<PostgresNotification> PostgresConnection::TakeNotifications() {
  std::vector<PostgresNotification> notifications;
  if (connection_ == nullptr) return notifications;
  // PQnotifies only hands out what was already read, so input waiting on the socket is taken in
  // first; this does not block.
  PQconsumeInput(connection_);
  while (PGnotify* notification = PQnotifies(connection_)) {
    notifications.push_back(PostgresNotification{notification->be_pid, notification->relname, notification->extra});
    // Frees the channel and payload texts too, which is why they are copied into strings first.
    PQfreemem(notification);
  }
  return notifications;
}

// The number a notification's senderPid carries when this session sent it. It changes with
// Reconnect, and is 0 before Open.
int PostgresConnection::serverPid() const { return connection_ != nullptr ? PQbackendPID(connection_) : 0; }

}  // namespace backend
