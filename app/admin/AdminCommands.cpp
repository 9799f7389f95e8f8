#include "AdminCommands.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>

#include "Core/GameVersion.h"
#include "Core/TableGameMode.h"
#include "Core/TableStatus.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "backend/FieldWriter.h"
#include "backend/RandomIds.h"
#include "backend/ServiceCredential.h"

namespace {

std::optional<long long> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) return std::nullopt;
  return value;
}

template <class E, std::size_t N>
std::optional<E> ParseEnum(const std::array<EnumMember<E>, N>& members, const std::string& name) {
  for (const auto& member : members) {
    if (member.name == name) return member.value;
  }
  return std::nullopt;
}

// "--name value" pairs after the command words.
bool ParseOptions(const std::vector<std::string>& words, std::size_t first, std::map<std::string, std::string>& options, std::string& error) {
  for (std::size_t i = first; i < words.size(); i += 2) {
    if (words[i].rfind("--", 0) != 0 || i + 1 >= words.size()) {
      error = "expected --option value, found " + words[i];
      return false;
    }
    options[words[i].substr(2)] = words[i + 1];
  }
  return true;
}

}  // namespace

const char* AdminCommands::Usage() {
  return "Usage: seka-admin --backend https://HOST:PORT --backend-pin HEX --credential FILE COMMAND\n"
         "\n"
         "Looks after the backend service's data, as a service caller.\n"
         "\n"
         "Commands:\n"
         "  tables list                      one line per table: id, mode, status, order, server, name\n"
         "  tables create --name NAME [--mode Poker36|Poker21] [--server ID] [--order N]\n"
         "                [--min-players N] [--max-players N] [--max-total N] [--blind N]\n"
         "                [--min-buy-in N] [--max-buy-in N] [--commission N] [--hours N]\n"
         "                [--status Initiating|Active|...] [--id GUID]\n"
         "                                   prints the new table's id (defaults: Poker36, 2-6 players,\n"
         "                                   10 in all, blind 10, buy-in 100-1000, commission 500\n"
         "                                   hundredths of a percent, closing in 24 hours, Active)\n"
         "  users list                       one line per user: id, e-mail\n"
         "  users create --email E --password P\n"
         "                                   prints the new user's id\n"
         "  users credit --email E --amount N   adds N (negative: takes) to the user's balance\n"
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

int AdminCommands::UsageError(const std::string& message) {
  err_ << "seka-admin: " << message << " (see --help)\n";
  return 2;
}

template <class T>
bool AdminCommands::Succeeded(const tasks::Task<T>& task) {
  session_.Await(task);
  if (task.IsCompletedSuccessfully()) return true;
  err_ << "seka-admin: " << (task.IsFaulted() ? task.Error() : std::string("the request was canceled")) << "\n";
  return false;
}

int AdminCommands::Run(const std::vector<std::string>& words) {
  if (words.size() < 2) return UsageError("no command given");
  const std::string command = words[0] + " " + words[1];
  Options options;
  std::string error;
  if (command == "version set-min" || command == "settings starting-balance") {
    if (words.size() != 3) return UsageError(command + " takes one value");
    return command == "version set-min" ? SetMinimumVersion(words[2]) : SetStartingBalance(words[2]);
  }
  if (!ParseOptions(words, 2, options, error)) return UsageError(error);
  if (command == "tables list") return ListTables();
  if (command == "tables create") return CreateTable(options);
  if (command == "users list") return ListUsers();
  if (command == "users create") return CreateUser(options);
  if (command == "users credit") return CreditUser(options);
  if (command == "credentials issue") return IssueCredential(options);
  if (command == "credentials list") return ListCredentials();
  if (command == "credentials revoke") return RevokeCredential(options);
  return UsageError("unknown command " + command);
}

int AdminCommands::ListTables() {
  auto tables = session_.backend().documents().Collection("tables").Get();
  if (!Succeeded(tables)) return 1;
  for (const auto& document : tables.Result().documents) {
    const auto table = document.ToRecord<PokerTableSetup>();
    out_ << document.id() << '\t' << ToString(table->Mode) << '\t' << ToString(table->Status) << '\t' << table->Order << '\t'
         << table->GameServerId << '\t' << table->Name << '\n';
  }
  return 0;
}

int AdminCommands::CreateTable(const Options& options) {
  PokerTableSetup table = PokerTableSetup::ForNewTable();
  table.Id = backend::RandomIds::NewGuid();
  table.Status = TableStatus::Active;
  long long hours = 24;
  const std::map<std::string, int*> numbers{{"order", &table.Order},        {"min-players", &table.MinPlayers}, {"max-players", &table.MaxPlayers},
                                            {"max-total", &table.MaxTotalPlayers}, {"blind", &table.Blind},   {"min-buy-in", &table.MinBuyIn},
                                            {"max-buy-in", &table.MaxBuyIn}, {"commission", &table.Commission}};
  for (const auto& [name, value] : options) {
    if (auto target = numbers.find(name); target != numbers.end()) {
      const auto number = ParseNumber(value);
      if (!number || *number < INT_MIN || *number > INT_MAX) return UsageError("--" + name + " needs a whole number");
      *target->second = static_cast<int>(*number);
    } else if (name == "name") {
      table.Name = value;
    } else if (name == "server") {
      table.GameServerId = value;
    } else if (name == "id") {
      table.Id = value;
    } else if (name == "hours") {
      const auto number = ParseNumber(value);
      if (!number || *number <= 0 || *number > 24 * 365) return UsageError("--hours needs a positive whole number");
      hours = *number;
    } else if (name == "mode") {
      const auto mode = ParseEnum(TableGameModeMembers, value);
      if (!mode || *mode == TableGameMode::None) return UsageError("--mode is Poker36 or Poker21");
      table.Mode = *mode;
    } else if (name == "status") {
      const auto status = ParseEnum(TableStatusMembers, value);
      if (!status) return UsageError("--status names no table status");
      table.Status = *status;
    } else {
      return UsageError("tables create has no option --" + name);
    }
  }
  if (table.Name.empty()) return UsageError("tables create needs --name");
  if (table.MinPlayers < 2 || table.MaxPlayers < table.MinPlayers || table.MaxTotalPlayers < table.MaxPlayers) {
    return UsageError("players must satisfy 2 <= min-players <= max-players <= max-total");
  }
  if (table.Blind <= 0 || table.MinBuyIn <= 0 || table.MaxBuyIn < table.MinBuyIn) {
    return UsageError("the blind and buy-ins must be positive, with min-buy-in <= max-buy-in");
  }
  if (table.Commission < 0 || table.Commission > 10000) return UsageError("--commission is 0 to 10000 hundredths of a percent");
  table.TerminationTime = std::chrono::system_clock::now() + std::chrono::hours(hours);
  auto written = session_.backend().documents().Collection("tables").Doc(table.Id).Set(backend::ToFields(table));
  if (!Succeeded(written)) return 1;
  out_ << table.Id << '\n';
  return 0;
}

int AdminCommands::ListUsers() {
  auto users = session_.backend().admin().ListAccounts();
  if (!Succeeded(users)) return 1;
  for (const auto& user : users.Result()) out_ << user.userId << '\t' << user.email << '\n';
  return 0;
}

int AdminCommands::CreateUser(const Options& options) {
  if (!options.count("email") || !options.count("password") || options.size() != 2) {
    return UsageError("users create needs --email and --password");
  }
  auto created = session_.backend().admin().CreateAccount(options.at("email"), options.at("password"));
  if (!Succeeded(created)) return 1;
  out_ << created.Result() << '\n';
  return 0;
}

int AdminCommands::CreditUser(const Options& options) {
  if (!options.count("email") || !options.count("amount") || options.size() != 2) return UsageError("users credit needs --email and --amount");
  const auto amount = ParseNumber(options.at("amount"));
  if (!amount || *amount < INT_MIN || *amount > INT_MAX) return UsageError("--amount needs a whole number");
  auto account = session_.backend().admin().FindAccount(options.at("email"));
  if (!Succeeded(account)) return 1;
  if (!account.Result()) {
    err_ << "seka-admin: no user has the e-mail " << options.at("email") << "\n";
    return 1;
  }
  const auto readonly = session_.backend().documents().DocAt("users/" + account.Result()->userId + "/states/readonly");
  auto current = readonly.Get();
  if (!Succeeded(current)) return 1;
  // Balances are read as 32-bit numbers: refuse a credit that would leave that range.
  const long long after = static_cast<long long>(current.Result().FieldAs<int>("balance").value_or(0)) + *amount;
  if (after < 0 || after > INT_MAX) {
    err_ << "seka-admin: the balance would become " << after << ", outside 0 to " << INT_MAX << "\n";
    return 1;
  }
  auto credited = readonly.Increment({{"balance", *amount}});
  if (!Succeeded(credited)) return 1;
  out_ << after << '\n';
  return 0;
}

int AdminCommands::SetMinimumVersion(const std::string& text) {
  GameVersion version = GameVersion::Undefined;
  if (!GameVersion::TryParseGameVersion(text, version)) return UsageError("a version is two whole numbers joined by a dot, as 1.2");
  const auto general = session_.backend().documents().DocAt("global/general");
  auto existing = general.Get();
  if (!Succeeded(existing)) return 1;
  const backend::Map fields{{"minClientVersion", version.ToString()}};
  auto written = existing.Result().exists() ? general.Update(fields) : general.Set(fields);
  return Succeeded(written) ? 0 : 1;
}

int AdminCommands::SetStartingBalance(const std::string& text) {
  const auto amount = ParseNumber(text);
  if (!amount || *amount < 0 || *amount > INT_MAX) return UsageError("the starting balance is a whole number from 0 to 2147483647");
  return Succeeded(session_.backend().admin().SetStartingBalance(*amount)) ? 0 : 1;
}

int AdminCommands::IssueCredential(const Options& options) {
  if (options.count("name") == 0 || options.count("out") == 0) return UsageError("credentials issue needs --name NAME --out FILE");
  auto issued = session_.backend().admin().IssueCredential(options.at("name"));
  if (!Succeeded(issued)) return 1;
  std::string error;
  if (!backend::ServiceCredential::WriteNewFile(options.at("out"), issued.Result(), error)) {
    err_ << "seka-admin: " << error << "\n";
    return 1;
  }
  out_ << "issued the service credential " << options.at("name") << " into " << options.at("out") << "\n";
  return 0;
}

int AdminCommands::ListCredentials() {
  auto list = session_.backend().admin().ListCredentials();
  if (!Succeeded(list)) return 1;
  for (const auto& credential : list.Result()) out_ << credential.id << '\t' << credential.name << '\n';
  return 0;
}

int AdminCommands::RevokeCredential(const Options& options) {
  if (options.count("id") == 0) return UsageError("credentials revoke needs --id ID");
  if (!Succeeded(session_.backend().admin().RevokeCredential(options.at("id")))) return 1;
  out_ << "revoked the service credential " << options.at("id") << "\n";
  return 0;
}
