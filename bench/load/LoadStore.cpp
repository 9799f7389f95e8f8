/*
 * Fills the backend with the tables and accounts of a load run, fetches the players' ID tokens and
 * later adds up the chips. Create has to come first, since it records the tables and users that
 * the other methods walk. Each method opens the store itself, queues requests as tasks and runs
 * the pump until they complete or time is up; then it reads the tasks and gives back the first
 * error as text.
 */
#include "LoadStore.h"

#include <algorithm>
#include <chrono>

#include "FirebaseClient/FirebaseObjects.h"
#include "FramePump.h"
#include "LoadBackend.h"
#include "backend/Backend.h"
#include "backend/FieldWriter.h"
#include "backend/RandomIds.h"
#include "backend/UserSession.h"

namespace {

constexpr const char* kPassword = "load-pass";
constexpr double kRequestSeconds = 60;

// Empty on success, otherwise what failed and why. A task still open when the wait ended is
// neither successful nor faulted and reads as "not completed", so the callers need no separate
// test for a timeout.
template <class Task>
std::string ErrorOf(const Task& task, const std::string& what) {
  if (task.IsCompletedSuccessfully()) return {};
  return what + ": " + (task.IsFaulted() ? task.Error() : std::string("not completed"));
}

}  // namespace

std::string LoadStore::Create(int tables, const std::vector<std::string>& serverIds) {
  const auto store = backend_.Open(true);
  const auto status = store->CheckStore();
  pump_.Until([&] { return status.IsCompleted(); }, kRequestSeconds);
  if (!status.IsCompletedSuccessfully() || status.Result() != backend::StoreStatus::Available) {
    return "the backend service " + backend_.describe() + " is not available";
  }
  const auto balance = store->admin().SetStartingBalance(kStartingBalance);
  pump_.Until([&] { return balance.IsCompleted(); }, kRequestSeconds);
  if (auto error = ErrorOf(balance, "starting balance"); !error.empty()) return error;

  // Every write is queued at once; the store's worker takes them in order.
  std::vector<tasks::Task<void>> writes;
  for (int t = 0; t < tables; ++t) {
    PokerTableSetup table = PokerTableSetup::ForNewTable();
    table.Id = backend::RandomIds::NewGuid();
    table.Mode = t % 2 == 0 ? TableGameMode::Poker36 : TableGameMode::Poker21;
    table.Name = "Load " + std::to_string(t + 1);
    table.MaxPlayers = kPlayersPerTable;
    table.MaxTotalPlayers = kPlayersPerTable;
    table.TerminationTime = std::chrono::system_clock::now() + std::chrono::hours(24);
    // Needs at least one server id, as the remainder divides by their number.
    const std::size_t server = static_cast<std::size_t>(t) % serverIds.size();
    table.GameServerId = serverIds[server];
    table.Status = TableStatus::Initiating;
    table.Order = t;
    writes.push_back(store->documents().Collection("tables").Doc(table.Id).Set(backend::ToFields(table)));
    tables_.push_back(Table{table.Id, server});
  }
  std::vector<tasks::Task<std::string>> accounts;
  for (int u = 0; u < tables * kPlayersPerTable; ++u) {
    users_.push_back(User{"load-" + std::to_string(u) + "@load.test", {}, {}});
    accounts.push_back(store->admin().CreateAccount(users_.back().email, kPassword));
  }
  // Ten milliseconds more for each account: 1000 tables have 6000 accounts, which gives 60 + 60 =
  // 120 seconds.
  const double seconds = kRequestSeconds + 0.01 * static_cast<double>(accounts.size());
  // The last request queued stands for all of them, the table writes included; one that is still
  // open all the same is caught by ErrorOf below.
  pump_.Until([&] { return accounts.empty() || accounts.back().IsCompleted(); }, seconds);
  for (const auto& write : writes) {
    if (auto error = ErrorOf(write, "table"); !error.empty()) return error;
  }
  for (std::size_t u = 0; u < accounts.size(); ++u) {
    if (auto error = ErrorOf(accounts[u], users_[u].email); !error.empty()) return error;
    users_[u].userId = accounts[u].Result();
  }
  return {};
}

// The tables are not grouped by server, so all are walked. A server without tables queues nothing,
// and the wait ends at once with success.
std::string LoadStore::Reopen(std::size_t server) {
  const auto store = backend_.Open(true);
  std::vector<tasks::Task<void>> writes;
  for (const Table& table : tables_) {
    if (table.server != server) continue;
    writes.push_back(store->documents().Collection("tables").Doc(table.id).Update({{"Status", backend::ToValue(TableStatus::Initiating)}}));
  }
  pump_.Until([&] { return writes.empty() || writes.back().IsCompleted(); }, kRequestSeconds);
  for (const auto& write : writes) {
    if (auto error = ErrorOf(write, "reopening a table"); !error.empty()) return error;
  }
  return {};
}

// Only gathers the sums and compares nothing. Two tables have 12 users, so `started` is
// 12'000'000'000, which no longer fits in 32 bits.
ChipAudit LoadStore::Audit() {
  const auto store = backend_.Open(true);
  ChipAudit audit;
  audit.started = kStartingBalance * static_cast<std::int64_t>(users_.size());
  std::vector<tasks::Task<backend::Document>> accounts;
  for (const User& user : users_) {
    accounts.push_back(store->documents().Collection("users").Doc(user.userId).Collection("states").Doc("readonly").Get(backend::ReadSource::Server));
  }
  std::vector<tasks::Task<backend::Document>> tables;
  for (const Table& table : tables_) tables.push_back(store->documents().Collection("tables").Doc(table.id).Get(backend::ReadSource::Server));
  const double seconds = kRequestSeconds + 0.001 * static_cast<double>(accounts.size());
  pump_.Until([&] { return tables.empty() || tables.back().IsCompleted(); }, seconds);
  // A field that gives no number counts as 0 instead of failing the audit.
  const auto field = [](const backend::Document& document, const char* name) { return document.FieldAs<std::int64_t>(name).value_or(0); };
  for (std::size_t u = 0; u < accounts.size(); ++u) {
    // The first failed read returns with the sums only partly added, so a caller has to look at
    // the error before the sums.
    if (audit.error = ErrorOf(accounts[u], "the account of " + users_[u].email); !audit.error.empty()) return audit;
    audit.accounts += field(accounts[u].Result(), "balance");
    audit.userCommission += field(accounts[u].Result(), "allTimeCommission");
  }
  for (std::size_t t = 0; t < tables.size(); ++t) {
    if (audit.error = ErrorOf(tables[t], "table " + tables_[t].id); !audit.error.empty()) return audit;
    audit.tableCommission += field(tables[t].Result(), "CommissionBalance");
  }
  return audit;
}

std::string LoadStore::MintTokens() {
  const auto store = backend_.Open(false);
  // One sign-in at a time: a new sign-in ends the previous one, whose token was asked for first.
  std::vector<tasks::Task<std::string>> tokens;
  for (User& user : users_) {
    const auto session = store->accounts().SignIn(user.email, kPassword);
    pump_.Until([&] { return session.IsCompleted(); }, kRequestSeconds);
    if (auto error = ErrorOf(session, "sign-in of " + user.email); !error.empty()) return error;
    tokens.push_back(session.Result()->RequestIdToken(true));
  }
  // Tests every token, not just the last as in Create: they come from separate sessions, and no
  // order of completion is assumed.
  pump_.Until([&] { return tokens.empty() || std::all_of(tokens.begin(), tokens.end(), [](const auto& t) { return t.IsCompleted(); }); },
              kRequestSeconds);
  for (std::size_t u = 0; u < tokens.size(); ++u) {
    if (auto error = ErrorOf(tokens[u], "token of " + users_[u].email); !error.empty()) return error;
    users_[u].idToken = tokens[u].Result();
  }
  return {};
}
