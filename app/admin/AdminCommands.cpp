/*
 * Runs one operator command per call: Run finds the first two words in a fixed table, reads the
 * remaining words against that command's options and calls the handler through a member pointer.
 * Handlers turn the options into backend requests and wait for them through Succeeded, which
 * prints a failure to err_ so that the handler can simply answer 1. Mistakes in option values are
 * recorded in the CommandOptions instead, and Run prints them together once the handler has
 * returned. Run calls a handler only after parsing has succeeded, which is why handlers
 * dereference their required options without a test.
 */
#include "AdminCommands.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "MatchReport.h"
#include "TableHost.h"
#include "Core/GameServerStatus.h"
#include "Core/GameVersion.h"
#include "Core/TableGameMode.h"
#include "Core/TableStatus.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "backend/FieldWriter.h"
#include "backend/RandomIds.h"
#include "backend/ServiceCredential.h"
#include "net/Guid.h"

namespace {

// Matches the whole name, case included, so "poker36" does not find Poker36; an unknown name gives
// nothing and the caller words the error.
template <class E, std::size_t N>
std::optional<E> ParseEnum(const std::array<EnumMember<E>, N>& members, const std::string& name) {
  for (const auto& member : members) {
    if (member.name == name) return member.value;
  }
  return std::nullopt;
}

std::string YesNo(bool value) { return value ? "yes" : "no"; }

using Accepted = CommandOptions::Accepted;
// Not marked required, because users show takes either this or --id and the parser can only demand
// options one by one. ShowUser makes the check that exactly one was given.
const Accepted kUser{"email", true, false};

}  // namespace

// The defaults quoted under tables create are plain text. Active and 24 hours come from
// CreateTable and the other values from PokerTableSetup::ForNewTable, so a change in either place
// needs the same change here.
const char* AdminCommands::Usage() {
  return "Usage: seka-admin --backend https://HOST:PORT --backend-pin HEX --credential FILE COMMAND [OPTIONS]\n"
         "\n"
         "Looks after the backend service's data, as a service caller.\n"
         "\n"
         "Commands:\n"
         "  tables list                      one line per table: id, mode, status, order, its server and\n"
         "                                   whether that server is up, name\n"
         "  tables create --name NAME [--mode Poker36|Poker21] [--server ID] [--order N]\n"
         "                [--min-players N] [--max-players N] [--max-total N] [--blind N]\n"
         "                [--min-buy-in N] [--max-buy-in N] [--commission N] [--hours N]\n"
         "                [--status Initiating|Active|...] [--id GUID [--replace]]\n"
         "                                   prints the new table's id (defaults: Poker36, 2-6 players,\n"
         "                                   10 in all, blind 10, buy-in 100-1000, commission 500\n"
         "                                   hundredths of a percent, closing in 24 hours, Active);\n"
         "                                   an existing --id is refused unless --replace is given\n"
         "  tables assign --servers ID[,ID...]\n"
         "                                   spreads the tables over these table servers, evenly and in\n"
         "                                   table order, so that several servers share one backend; a\n"
         "                                   table stays where it is when one of them already hosts it,\n"
         "                                   when its server is starting or running (stop that one first),\n"
         "                                   or when it has closed; prints each table moved (from which\n"
         "                                   server to which) and how many each server then has\n"
         "  users list                       one line per user: id, e-mail, nickname, balance\n"
         "  users show --email E | --id UID  the user's balance, table money, games, commission,\n"
         "                                   active game, ban and chat flags\n"
         "  users create --email E --password P\n"
         "                                   prints the new user's id\n"
         "  users credit --email E --amount N   adds N (negative: takes) to the user's balance\n"
         "  matches list --user E|UID [--limit N]\n"
         "                                   the user's matches, newest first (default 10): the table,\n"
         "                                   the times, the players by nickname and every action\n"
         "  version set-min X.Y              the oldest client version allowed\n"
         "  settings starting-balance N      the balance of users registered from now on\n"
         "  credentials issue --name NAME --out FILE\n"
         "                                   a new service credential (for a table server), written to a\n"
         "                                   new file with mode 0600; the service keeps only its hash\n"
         "  credentials list                 one line per credential: id, name\n"
         "  credentials revoke --id ID       the credential stops working at once\n"
         "\n"
         "Options:\n"
         "  --backend URL       the backend service, https://HOST:PORT\n"
         "  --backend-pin HEX   its certificate's SHA-256 fingerprint (or --backend-ca FILE)\n"
         "  --credential FILE   the service credential this tool calls with (seka-backend --issue-credential)\n"
         "  --help              show this text\n";
}

// Built on first use and shared from then on. Run joins two words with one space, so an entry's
// words must be exactly two. An option written as {"mode"} takes a value and may be left out; the
// second true makes it required, and {"replace", false, false} is a bare flag. Dropping a required
// mark here means the handler must start testing for that option.
const std::vector<AdminCommands::Command>& AdminCommands::Commands() {
  static const std::vector<Command> commands{
      {"tables list", {}, false, &AdminCommands::ListTables},
      {"tables create",
       {{"name", true, true}, {"mode"}, {"server"}, {"order"}, {"min-players"}, {"max-players"}, {"max-total"}, {"blind"},
        {"min-buy-in"}, {"max-buy-in"}, {"commission"}, {"hours"}, {"status"}, {"id"}, {"replace", false, false}},
       false,
       &AdminCommands::CreateTable},
      {"tables assign", {{"servers", true, true}}, false, &AdminCommands::AssignTables},
      {"users list", {}, false, &AdminCommands::ListUsers},
      {"users show", {kUser, {"id"}}, false, &AdminCommands::ShowUser},
      {"users create", {{"email", true, true}, {"password", true, true}}, false, &AdminCommands::CreateUser},
      {"users credit", {{"email", true, true}, {"amount", true, true}}, false, &AdminCommands::CreditUser},
      {"matches list", {{"user", true, true}, {"limit"}}, false, &AdminCommands::ListMatches},
      {"version set-min", {}, true, &AdminCommands::SetMinimumVersion},
      {"settings starting-balance", {}, true, &AdminCommands::SetStartingBalance},
      {"credentials issue", {{"name", true, true}, {"out", true, true}}, false, &AdminCommands::IssueCredential},
      {"credentials list", {}, false, &AdminCommands::ListCredentials},
      {"credentials revoke", {{"id", true, true}}, false, &AdminCommands::RevokeCredential},
  };
  return commands;
}

// For mistakes found before there is a CommandOptions to record them in.
int AdminCommands::UsageError(const std::string& message) {
  err_ << "seka-admin: " << message << " (see --help)\n";
  return 2;
}

int AdminCommands::UsageErrors(const CommandOptions& options) {
  for (const std::string& error : options.errors()) err_ << "seka-admin: " << error << "\n";
  err_ << "seka-admin: see --help\n";
  return 2;
}

// Steps the session until the task is done, then prints the reason if it failed. Await works on a
// copy while the result is read from the caller's task, so this relies on copies of a Task sharing
// one outcome. In a condition joined with ||, the first failure ends the evaluation and is the
// only one printed.
template <class T>
bool AdminCommands::Succeeded(const tasks::Task<T>& task) {
  session_.Await(task);
  if (task.IsCompletedSuccessfully()) return true;
  err_ << "seka-admin: " << (task.IsFaulted() ? task.Error() : std::string("the request was canceled")) << "\n";
  return false;
}

int AdminCommands::Run(const std::vector<std::string>& words) {
  if (words.empty()) return UsageError("no command given");
  // A single word such as "tables" stays as it is, matches no entry and is reported as unknown.
  // Past the lookup there are therefore at least two words, and option parsing can start at index
  // 2.
  const std::string command = words[0] + (words.size() > 1 ? " " + words[1] : std::string());
  const auto& commands = Commands();
  const auto found = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return command == c.words; });
  if (found == commands.end()) return UsageError("unknown command " + command);
  std::size_t first = 2;
  std::string value;
  if (found->takesValue) {
    // A word beginning with "--" is an option typed where the value belongs. One dash is let
    // through, so "settings starting-balance -5" reaches its handler and gets the more precise
    // range error.
    if (words.size() < 3 || words[2].rfind("--", 0) == 0) return UsageError(command + " needs a value");
    value = words[2];
    first = 3;
  }
  CommandOptions options(command, words, first, found->options);
  if (!options.ok()) return UsageErrors(options);
  // A handler that recorded errors only has to return; its own result is then replaced by 2 and
  // the errors are printed below.
  const int result = (this->*(found->run))(options, value);
  // A command's own checks of its values are usage errors too.
  return options.ok() ? result : UsageErrors(options);
}

// Joins two collections in memory: the servers are read once and searched for each table, instead
// of one request per table.
int AdminCommands::ListTables(CommandOptions&, const std::string&) {
  auto tables = session_.backend().documents().Collection("tables").Get();
  auto servers = session_.backend().documents().Collection("servers").Get();
  if (!Succeeded(tables) || !Succeeded(servers)) return 1;
  // Taken once, so that every row is judged against the same moment.
  const auto now = std::chrono::system_clock::now();
  out_ << "ID\tMODE\tSTATUS\tORDER\tSERVER\tSERVER-STATE\tNAME\n";
  for (const auto& document : tables.Result().documents) {
    const auto table = document.ToRecord<PokerTableSetup>();
    const auto& hosts = servers.Result().documents;
    // A table without a server, or whose server has no document, ends the search at end() and
    // passes a null pointer to TableHost::State.
    const auto host = std::find_if(hosts.begin(), hosts.end(), [&](const backend::Document& server) { return server.id() == table->GameServerId; });
    out_ << document.id() << '\t' << ToString(table->Mode) << '\t' << ToString(table->Status) << '\t' << table->Order << '\t'
         << (table->GameServerId.empty() ? "-" : table->GameServerId) << '\t'
         << TableHost::State(table->GameServerId, host != hosts.end() ? &*host : nullptr, now) << '\t' << table->Name << '\n';
  }
  return 0;
}

// Starts from the defaults, overlays the options given, and checks in two rounds: first each value
// alone, then how the values relate. Nothing is sent to the backend until both rounds have passed.
int AdminCommands::CreateTable(CommandOptions& options, const std::string&) {
  PokerTableSetup table = PokerTableSetup::ForNewTable();
  table.Id = backend::RandomIds::NewGuid();
  table.Status = TableStatus::Active;
  table.Name = options.Text("name").value_or("");
  if (table.Name.empty()) options.Fail("--name must not be empty");
  table.GameServerId = options.Text("server").value_or("");
  // A slash separates the parts of a document path, and a server id is used as a single part.
  if (table.GameServerId.find('/') != std::string::npos) options.Fail("--server is a server id, without '/'");
  // Pairs each numeric option with the field it sets. An option that is absent leaves its field at
  // the default from ForNewTable.
  const std::vector<std::pair<const char*, int*>> numbers{
      {"order", &table.Order},          {"min-players", &table.MinPlayers}, {"max-players", &table.MaxPlayers}, {"max-total", &table.MaxTotalPlayers},
      {"blind", &table.Blind},          {"min-buy-in", &table.MinBuyIn},    {"max-buy-in", &table.MaxBuyIn},    {"commission", &table.Commission}};
  for (const auto& [name, target] : numbers) {
    // The int limits make the narrowing cast lossless. A number that is malformed or too large
    // records an error and leaves the default in place.
    if (const auto number = options.Number(name, INT_MIN, INT_MAX)) *target = static_cast<int>(*number);
  }
  // From one hour to 8760, a year of 365 days. A rejected value also falls back to 24 here, but
  // the recorded error stops the command before anything is written.
  const std::int64_t hours = options.Number("hours", 1, 24 * 365).value_or(24);
  if (const auto mode = options.Text("mode")) {
    const auto parsed = ParseEnum(TableGameModeMembers, *mode);
    // None is a member of the enum but not a mode a table can be created with, so its name is
    // refused like an unknown one.
    if (!parsed || *parsed == TableGameMode::None) {
      options.Fail("--mode is Poker36 or Poker21, not '" + *mode + "'");
    } else {
      table.Mode = *parsed;
    }
  }
  if (const auto status = options.Text("status")) {
    const auto parsed = ParseEnum(TableStatusMembers, *status);
    if (!parsed) {
      options.Fail("--status names no table status: '" + *status + "'");
    } else {
      table.Status = *parsed;
    }
  }
  if (const auto id = options.Text("id")) {
    // The servers and the clients read table ids as GUIDs: anything else could never be joined.
    const auto guid = net::Guid::Parse(*id);
    if (!guid || guid->IsEmpty()) {
      options.Fail("--id must be a GUID such as 0f8fad5b-d9cb-469f-a165-70867728950e, not '" + *id + "'");
    } else {
      // The parsed GUID is written out again, so the document id gets the spelling of ToString
      // whatever form was typed.
      table.Id = guid->ToString();
    }
  }
  // Without --id the table gets a newly generated id, so there would be nothing to replace.
  if (options.Has("replace") && !options.Has("id")) options.Fail("--replace goes with --id");
  // Stops before the relations are checked: a rejected number has left its default behind, and
  // comparing that default could add a misleading second error.
  if (!options.ok()) return 2;
  // Defaults take part in this check. With the usual 2-6 players and 10 in all, --max-players 12
  // alone is refused because 12 exceeds 10; it needs --max-total 12 or more beside it.
  if (table.MinPlayers < 2 || table.MaxPlayers < table.MinPlayers || table.MaxTotalPlayers < table.MaxPlayers) {
    options.Fail("players must satisfy 2 <= min-players <= max-players <= max-total");
  }
  if (table.Blind <= 0 || table.MinBuyIn <= 0 || table.MaxBuyIn < table.MinBuyIn) {
    options.Fail("the blind and buy-ins must be positive, with min-buy-in <= max-buy-in");
  }
  // In hundredths of a percent, 500 is 5% and 10000 is the whole 100%.
  if (table.Commission < 0 || table.Commission > 10000) options.Fail("--commission is 0 to 10000 hundredths of a percent");
  if (!options.ok()) return 2;

  const auto document = session_.backend().documents().Collection("tables").Doc(table.Id);
  // Only an id chosen by the operator is looked up first; a generated one is written directly.
  if (options.Has("id")) {
    auto existing = document.Get(backend::ReadSource::Server);
    if (!Succeeded(existing)) return 1;
    // Shows what the existing table is, so the operator can decide about --replace. This is a
    // refused request, not a usage error, hence 1 and a direct message instead of Fail.
    if (existing.Result().exists() && !options.Has("replace")) {
      const auto old = existing.Result().ToRecord<PokerTableSetup>();
      err_ << "seka-admin: the table " << table.Id << " exists already (" << ToString(old->Status) << ", server "
           << (old->GameServerId.empty() ? "-" : old->GameServerId) << ", \"" << old->Name << "\"); give --replace to overwrite it\n";
      return 1;
    }
  }
  // Counted from just before the write, so time spent waiting for the lookup does not shorten the
  // table's hours.
  table.TerminationTime = std::chrono::system_clock::now() + std::chrono::hours(hours);
  if (!Succeeded(document.Set(backend::ToFields(table)))) return 1;
  out_ << table.Id << '\n';
  return 0;
}

// Works in three passes: read the target servers, count the tables that stay and collect those
// that may move, then hand out the movable ones one at a time. Tables already on a target are
// never shifted to even things out: with a hosting 5, b hosting none and one movable table, the
// result is 5 and 1.
int AdminCommands::AssignTables(CommandOptions& options, const std::string&) {
  std::vector<std::string> targets;
  std::stringstream list(*options.Text("servers"));
  // An empty item, as in "a,,b", is refused. A single trailing comma yields no further item, so
  // "a," is read as just a.
  for (std::string id; std::getline(list, id, ',');) {
    if (id.empty() || id.find('/') != std::string::npos) {
      options.Fail("--servers is a list of server ids (without '/') separated by commas, not '" + list.str() + "'");
      return 2;
    }
    if (std::find(targets.begin(), targets.end(), id) != targets.end()) {
      options.Fail("--servers names " + id + " twice");
      return 2;
    }
    targets.push_back(id);
  }
  // Reached when the value is an empty string, from which getline extracts nothing.
  if (targets.empty()) {
    options.Fail("--servers needs at least one server id");
    return 2;
  }
  auto servers = session_.backend().documents().Collection("servers").Get();
  auto tables = session_.backend().documents().Collection("tables").Get();
  if (!Succeeded(servers) || !Succeeded(tables)) return 1;
  // A server that is starting or running hosts its tables: they are not taken from it.
  std::set<std::string> running;
  for (const auto& document : servers.Result().documents) {
    const auto server = document.ToRecord<GameServerData>();
    if (server && (server->Status == GameServerStatus::Initiating || server->Status == GameServerStatus::Active)) running.insert(document.id());
  }
  // Serves as both the set of targets and their table counts. Each target must be entered with 0
  // first, because the loop below uses count() to tell targets from other servers.
  std::map<std::string, int> hosted;
  for (const std::string& id : targets) hosted[id] = 0;
  // The document id travels with the record, since both the sort and the update go by that id.
  std::vector<std::pair<PokerTableSetup, std::string>> movable;
  int kept = 0;
  for (const auto& document : tables.Result().documents) {
    auto table = document.ToRecord<PokerTableSetup>();
    // Closed tables are left out of the counts too, so the closing summary covers only the tables
    // still open.
    if (!table || table->Status == TableStatus::Terminated) continue;
    // Tested before the running set, so a table on a target that is running counts as hosted there
    // and not as kept elsewhere. A table with no server is in neither set and becomes movable.
    if (hosted.count(table->GameServerId) != 0) {
      ++hosted[table->GameServerId];
    } else if (running.count(table->GameServerId) == 0) {
      movable.emplace_back(std::move(*table), document.id());
    } else {
      ++kept;
    }
  }
  // Ordering by Order and then by document id makes the outcome independent of the order in which
  // the store returned the tables.
  std::sort(movable.begin(), movable.end(), [](const auto& a, const auto& b) { return std::tie(a.first.Order, a.second) < std::tie(b.first.Order, b.second); });
  int moved = 0;
  // Each move raises the count that the next choice sees. If a hosts 3 and b none, the first three
  // tables go to b, bringing both to 3; the fourth meets a tie and goes to a, since min_element
  // returns the first smallest.
  for (const auto& [table, id] : movable) {
    // The first of the least busy servers, in the order given.
    const std::string& server = *std::min_element(targets.begin(), targets.end(), [&](const std::string& a, const std::string& b) { return hosted[a] < hosted[b]; });
    // Sends only the server field. Moves made before a failure stay in place, and running the
    // command again carries on from there, because those tables then count as hosted by a target.
    if (!Succeeded(session_.backend().documents().Collection("tables").Doc(id).Update({{"GameServerId", server}}))) {
      err_ << "seka-admin: " << moved << " of " << movable.size() << " tables were moved before the failure\n";
      return 1;
    }
    ++hosted[server];
    ++moved;
    out_ << "moved the table " << id << " (\"" << table.Name << "\") from " << (table.GameServerId.empty() ? "no server" : table.GameServerId) << " to "
         << server << '\n';
  }
  // Ends as, for example, "moved 2 tables; 1 stay on servers that are starting or running; now a 3
  // b 2", with the targets in the order given.
  out_ << "moved " << moved << (moved == 1 ? " table" : " tables");
  if (kept > 0) out_ << "; " << kept << " stay on servers that are starting or running";
  out_ << "; now";
  for (const std::string& id : targets) out_ << ' ' << id << ' ' << hosted[id];
  out_ << '\n';
  return 0;
}

// Accounts and their state documents are stored apart, so each user costs two further reads,
// awaited in turn. A failed read ends the list after the rows already printed; a missing field
// shows as an empty nickname or a balance of 0.
int AdminCommands::ListUsers(CommandOptions&, const std::string&) {
  auto users = session_.backend().admin().ListAccounts();
  if (!Succeeded(users)) return 1;
  out_ << "ID\tE-MAIL\tNICKNAME\tBALANCE\n";
  for (const auto& user : users.Result()) {
    const auto readonly = ReadState(user.userId, "readonly");
    const auto editable = ReadState(user.userId, "editable");
    if (!readonly || !editable) return 1;
    out_ << user.userId << '\t' << user.email << '\t' << editable->FieldAs<std::string>("nickname").value_or("") << '\t'
         << readonly->FieldAs<std::int64_t>("balance").value_or(0) << '\n';
  }
  return 0;
}

// The '@' alone decides the kind of lookup. An e-mail is asked for directly, while an id is
// searched for in the full account list. Whichever way it fails, the complaint has been printed
// here or by Succeeded, so callers return 1 without adding one.
std::optional<backend::AccountInfo> AdminCommands::FindUser(const std::string& emailOrId) {
  if (emailOrId.find('@') != std::string::npos) {
    auto account = session_.backend().admin().FindAccount(emailOrId);
    if (!Succeeded(account)) return std::nullopt;
    if (!account.Result()) err_ << "seka-admin: no user has the e-mail " << emailOrId << "\n";
    return account.Result();
  }
  auto accounts = session_.backend().admin().ListAccounts();
  if (!Succeeded(accounts)) return std::nullopt;
  for (const auto& account : accounts.Result()) {
    if (account.userId == emailOrId) return account;
  }
  err_ << "seka-admin: no user has the id " << emailOrId << "\n";
  return std::nullopt;
}

// Gives nothing only when the request fails. Callers handle fields that are absent by supplying a
// default for each.
std::optional<backend::Document> AdminCommands::ReadState(const std::string& userId, const std::string& state) {
  auto read = session_.backend().documents().DocAt("users/" + userId + "/states/" + state).Get(backend::ReadSource::Server);
  if (!Succeeded(read)) return std::nullopt;
  return read.Result();
}

int AdminCommands::ShowUser(CommandOptions& options, const std::string&) {
  // Equal answers mean that both were given or neither was.
  if (options.Has("email") == options.Has("id")) {
    options.Fail("users show needs --email or --id (one of them)");
    return 2;
  }
  // Exactly one option is present by now, so the inner fallback to an empty string is not used.
  // FindUser goes by the '@' and not by which option carried the text.
  const auto user = FindUser(options.Text("email").value_or(options.Text("id").value_or("")));
  if (!user) return 1;
  const auto readonly = ReadState(user->userId, "readonly");
  const auto editable = ReadState(user->userId, "editable");
  if (!readonly || !editable) return 1;
  // A document that does not convert to the record shows default flags and counts. Balance and
  // commission are read from the document's own fields below, as 64-bit numbers, and so do not
  // depend on this conversion.
  const auto state = readonly->ToRecord<UserReadonlyData>().value_or(UserReadonlyData{});
  out_ << "user:           " << user->userId << '\n'
       << "e-mail:         " << user->email << '\n'
       << "nickname:       " << editable->FieldAs<std::string>("nickname").value_or("") << '\n'
       << "balance:        " << readonly->FieldAs<std::int64_t>("balance").value_or(0) << '\n'
       << "active game:    " << state.activeGame.value_or("none") << '\n'
       << "games:          " << state.gamesPlayedCount << " played, " << state.gamesWonCount << " won\n"
       << "commission:     " << readonly->FieldAs<std::int64_t>("allTimeCommission").value_or(0) << " paid in all\n"
       << "banned:         " << YesNo(state.isBanned) << '\n'
       << "chat blocked:   " << YesNo(state.isChatBlocked) << '\n';
  return 0;
}

// Neither value is examined here; a refusal by the service arrives as a failed task and ends in 1.
int AdminCommands::CreateUser(CommandOptions& options, const std::string&) {
  auto created = session_.backend().admin().CreateAccount(*options.Text("email"), *options.Text("password"));
  if (!Succeeded(created)) return 1;
  out_ << created.Result() << '\n';
  return 0;
}

// Reads the balance, refuses a result out of range, applies the change as an increment and reads
// again. Writing back a computed total instead would wipe out a change made by a table server in
// between.
int AdminCommands::CreditUser(CommandOptions& options, const std::string&) {
  const auto amount = options.Number("amount", INT_MIN, INT_MAX);
  if (!amount) return 2;
  const std::string email = *options.Text("email");
  const auto account = FindUser(email);
  if (!account) return 1;
  const auto readonly = session_.backend().documents().DocAt("users/" + account->userId + "/states/readonly");
  auto current = readonly.Get(backend::ReadSource::Server);
  if (!Succeeded(current)) return 1;
  // Balances are read as 32-bit numbers: refuse a credit that would leave that range.
  const std::int64_t before = current.Result().FieldAs<std::int64_t>("balance").value_or(0);
  const std::int64_t after = before + *amount;
  // Adding 100 to 2147483600 gives 2147483700, above 2147483647, and is refused; so is taking 80
  // from 50, which gives -30. The sum is made in 64 bits so that it can pass the limit and still
  // be compared.
  if (after < 0 || after > INT_MAX) {
    err_ << "seka-admin: the balance of " << email << " would become " << after << ", outside 0 to " << INT_MAX << "\n";
    return 1;
  }
  // A table server may move the balance meanwhile: the store itself refuses to overdraw it.
  if (!Succeeded(readonly.IncrementIfAtLeast({{"balance", *amount}}, 0))) return 1;
  // The printed balance is the stored one, not the computed one. If a table took 50 while 100 was
  // credited to 500, the line reads 500 -> 550.
  auto credited = readonly.Get(backend::ReadSource::Server);
  if (!Succeeded(credited)) return 1;
  out_ << "credited " << *amount << " to " << email << ": balance " << before << " -> "
       << credited.Result().FieldAs<std::int64_t>("balance").value_or(0) << '\n';
  return 0;
}

int AdminCommands::ListMatches(CommandOptions& options, const std::string&) {
  const std::int64_t limit = options.Number("limit", 1, 1000).value_or(10);
  if (!options.ok()) return 2;
  const auto user = FindUser(*options.Text("user"));
  if (!user) return 1;
  // Ordering by id after the start time settles ties, so matches that began at the same moment
  // keep a fixed order and the limit cuts at a definite place.
  auto matches = session_.backend()
                     .documents()
                     .Collection("matches")
                     .ArrayContains("players", user->userId)
                     .OrderBy("startTime", backend::Direction::Descending)
                     .OrderById(backend::Direction::Descending)
                     .Limit(static_cast<std::size_t>(limit))
                     .Get(backend::ReadSource::Server);
  if (!Succeeded(matches)) return 1;
  const auto& found = matches.Result().documents;
  out_ << "Matches of " << user->email << " (" << user->userId << "), newest first: " << found.size() << "\n";
  // Kept across all the matches, so each player's nickname is read once: ten matches among the
  // same four players take four reads instead of forty.
  std::map<std::string, std::string> nicknames;
  for (const auto& document : found) {
    auto match = document.ToRecord<MatchHistory>();
    if (!match) continue;
    // The report takes the id from the record, so it is filled in from the document first.
    match->id = document.id();
    for (const std::string& player : match->players) {
      if (nicknames.contains(player)) continue;
      const auto editable = ReadState(player, "editable");
      if (!editable) return 1;
      nicknames[player] = editable->FieldAs<std::string>("nickname").value_or("");
    }
    out_ << '\n';
    MatchReport::Write(*match, nicknames, out_);
  }
  return 0;
}

// Stores the parsed version as ToString writes it, not the text as typed.
int AdminCommands::SetMinimumVersion(CommandOptions& options, const std::string& text) {
  GameVersion version = GameVersion::Undefined;
  if (!GameVersion::TryParseGameVersion(text, version)) {
    options.Fail("a version is two whole numbers joined by a dot, as 1.2, not '" + text + "'");
    return 2;
  }
  const auto general = session_.backend().documents().DocAt("global/general");
  // Read before the write for two reasons: it tells whether there is a document to update, and it
  // holds the earlier value for the closing message.
  auto existing = general.Get(backend::ReadSource::Server);
  if (!Succeeded(existing)) return 1;
  const backend::Map fields{{"minClientVersion", version.ToString()}};
  // Update changes the one field of an existing document; Set creates the document when there is
  // none.
  auto written = existing.Result().exists() ? general.Update(fields) : general.Set(fields);
  if (!Succeeded(written)) return 1;
  out_ << "the minimum client version is " << version.ToString() << " (was "
       << existing.Result().FieldAs<std::string>("minClientVersion").value_or("none") << ")\n";
  return 0;
}

int AdminCommands::SetStartingBalance(CommandOptions& options, const std::string& text) {
  std::string error;
  // The amount is a plain word and not an option, so the static reader is called with a label of
  // its own. For "-5" the error begins "the starting balance -5 is out of range".
  const auto amount = CommandOptions::WholeNumber("the starting balance", text, 0, INT_MAX, error);
  if (!amount) {
    options.Fail(error);
    return 2;
  }
  auto old = session_.backend().admin().StartingBalance();
  // The || fixes the order: the new balance is not sent until the old one has arrived, so "was"
  // shows the value before the change, and a failed read leaves the setting alone.
  if (!Succeeded(old) || !Succeeded(session_.backend().admin().SetStartingBalance(*amount))) return 1;
  out_ << "new users start with a balance of " << *amount << " (was " << old.Result() << ")\n";
  return 0;
}

// The service issues first, since its answer is what goes into the file. Only the name and the
// path are printed, so the credential itself does not appear in the output.
int AdminCommands::IssueCredential(CommandOptions& options, const std::string&) {
  const std::string name = *options.Text("name");
  const std::string file = *options.Text("out");
  auto issued = session_.backend().admin().IssueCredential(name);
  if (!Succeeded(issued)) return 1;
  std::string error;
  if (!backend::ServiceCredential::WriteNewFile(file, issued.Result(), error)) {
    err_ << "seka-admin: " << error << "\n";
    return 1;
  }
  out_ << "issued the service credential " << name << " into " << file << "\n";
  return 0;
}

// The id in the first column is what credentials revoke expects.
int AdminCommands::ListCredentials(CommandOptions&, const std::string&) {
  auto list = session_.backend().admin().ListCredentials();
  if (!Succeeded(list)) return 1;
  out_ << "ID\tNAME\n";
  for (const auto& credential : list.Result()) out_ << credential.id << '\t' << credential.name << '\n';
  return 0;
}

// The id is sent as typed; whether it names a credential is for the service to answer.
int AdminCommands::RevokeCredential(CommandOptions& options, const std::string&) {
  const std::string id = *options.Text("id");
  if (!Succeeded(session_.backend().admin().RevokeCredential(id))) return 1;
  out_ << "revoked the service credential " << id << "\n";
  return 0;
}
