/*
 * Turns the command line and an optional JSON file into one ServerOptions value, or a message
 * saying why it cannot. Parse first collects the arguments, then applies the file over the
 * built-in defaults, then the collected arguments over the file, and last checks the rules that
 * hold for the merged result. The JSON side goes through ObjectReader, one per JSON object, which
 * keeps the first error and refuses unknown keys. A failed read can leave its target half filled,
 * so Parse returns no options after an error.
 */
#include "ServerOptions.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "net/Guid.h"

// The defaults and limits quoted here are plain text, not taken from the ServerOptions fields or
// the constants below. Changing a default, a range or a key means changing this text too.
const char* ServerOptions::HelpText() {
  return "Usage: seka-server [options]\n"
         "\n"
         "Runs a table server: registers itself in the backend (servers/{id}), hosts the tables of its\n"
         "configuration and the stored tables whose GameServerId is its id, and ticks them at a fixed\n"
         "rate. SIGINT or SIGTERM terminates softly (every table ends at its next tick or at the end of\n"
         "its running game); a second signal forces the termination.\n"
         "\n"
         "Options (the command line overrides the configuration file):\n"
         "  --config FILE         JSON configuration, see below\n"
         "  --backend URL         the backend service, https://HOST:PORT\n"
         "  --backend-pin HEX     its certificate's SHA-256 fingerprint (or --backend-ca FILE: a CA file)\n"
         "  --credential FILE     this server's service credential (seka-admin credentials issue), mode 0600\n"
         "  --backend-calls N     backend calls under way at once, each over its own connection (default 8,\n"
         "                        at most 64); one table's money writes keep their order whatever the number\n"
         "  --listen ADDRESS      numeric address to listen on (default 0.0.0.0)\n"
         "  --public-address IP   the address clients connect to, as published (default 127.0.0.1)\n"
         "  --port N              the port (default 7777; 0 picks a free one)\n"
         "  --server-id ID        this server's document id in servers (default local-1); one running\n"
         "                        server holds an id at a time (a lease in servers/{id}), a second one refuses\n"
         "  --lease-seconds S     how long the hold on the id lasts unrenewed (default 30; renewed every\n"
         "                        third of it): a crashed server's id is free that much later, at once on\n"
         "                        the same host\n"
         "  --cert FILE           PEM certificate; with --key. When both files are missing a self-signed\n"
         "  --key FILE            pair is generated and written there (the key with mode 0600); without\n"
         "                        them a pair is generated in memory at every start\n"
         "  --tick-rate N         frames per second (default 60)\n"
         "  --auth-timeout S      seconds a connection may take to authenticate (default 30)\n"
         "  --ready-timeout S     seconds from authentication to the client's Ready (default 30)\n"
         "  --connections-per-user N  connections one user may have open here (default 4)\n"
         "  --read-bytes-per-frame N  bytes read from one connection per frame at most (default 65536)\n"
         "  --read-messages-per-frame N  messages read from one connection per frame at most (default 64)\n"
         "  --help                show this text\n"
         "\n"
         "Configuration file (every key optional):\n"
         "  {\"backend\": \"https://127.0.0.1:8443\", \"backendPin\": \"HEX\", \"backendCa\": \"ca.pem\",\n"
         "   \"credential\": \"server.secret\", \"backendCalls\": 8, \"listenAddress\": \"0.0.0.0\", \"publicAddress\": \"127.0.0.1\",\n"
         "   \"port\": 7777, \"serverId\": \"local-1\", \"leaseSeconds\": 30, \"certificate\": \"cert.pem\", \"privateKey\": \"key.pem\",\n"
         "   \"tickRate\": 30,\n"
         "   \"limits\": {\"authenticationTimeout\": 30, \"readyTimeout\": 30, \"connectionsPerUser\": 4,\n"
         "              \"readBytesPerFrame\": 65536, \"readMessagesPerFrame\": 64},\n"
         "   \"timings\": {\"timeToJoin\": 30, \"turnTime\": 20, \"maxInactiveTime\": 300, \"timeToStartMatch\": 5},\n"
         "   \"gameTimings\": {\"defaultAnimationTime\": 0.7, \"gameFinishAnimationTime\": 3, \"timeToStartSwaraMatch\": 10},\n"
         "   \"tables\": [{\"id\": \"GUID\", \"mode\": \"Poker36\", \"name\": \"Стіл 1\", \"order\": 0,\n"
         "               \"minPlayers\": 2, \"maxPlayers\": 6, \"maxTotalPlayers\": 10, \"blind\": 10,\n"
         "               \"minBuyIn\": 100, \"maxBuyIn\": 1000, \"commission\": 500, \"hours\": 24,\n"
         "               \"timings\": {...}}]}\n"
         "  \"gameTimings\" are the game's waits on every table: seconds of the deal animation per dealt\n"
         "  player, of the end-of-game animation step, and of the countdown before a swara game.\n"
         "  \"timings\" apply to every table without timings of its own. A table without \"id\" is created\n"
         "  anew at every start; one with an id is created or taken over (its settings rewritten).\n";
}

namespace {

constexpr double kMinTickRate = 1;
constexpr double kMaxTickRate = 1000;
// Shared by the file and the command line, so both accept the same range.
constexpr int kMaxBackendCalls = 64;

using Json = nlohmann::json;

// Accepts the text only when the whole of it is a number in range: "80x" leaves end at the x, and
// "70000" for a port exceeds max 65535. out is written only on success. min and max must
// themselves fit an int, or the cast below would lose digits.
bool ParseInt(std::string_view text, long long min, long long max, int& out) {
  // strtoll needs a terminating zero, which a string_view does not promise.
  std::string copy(text);
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
  // reject a good number.
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), &end, 10);
  if (copy.empty() || *end != '\0' || errno == ERANGE || value < min || value > max) return false;
  out = static_cast<int>(value);
  return true;
}

bool ParsePositive(std::string_view text, double& out) {
  std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // Written as !(value > 0) so that "nan", which compares false with everything, is refused along
  // with 0 and negatives; isfinite refuses "inf" and overflowing input such as "1e999".
  if (copy.empty() || *end != '\0' || !(value > 0) || !std::isfinite(value)) return false;
  out = value;
  return true;
}

// Reads the keys of one JSON object into typed targets; anything unknown or mistyped is an error.
class ObjectReader {
 public:
  // Keeps references to the JSON object and the error string, so both must outlive the reader. For
  // a non-object the failure set here makes Take return null at once, so no lookup is tried on it.
  ObjectReader(const Json& object, std::string where, std::string& error) : object_(object), where_(std::move(where)), error_(error) {
    if (!object_.is_object()) Fail("is not an object");
  }

  bool ok() const { return ok_; }

  void Text(const char* key, std::string& out) {
    if (const Json* value = Take(key)) {
      if (value->is_string()) {
        out = value->get<std::string>();
      } else {
        Fail(std::string(key) + " must be a string");
      }
    }
  }
  void Int(const char* key, long long min, long long max, int& out) {
    if (const Json* value = Take(key)) {
      // A number written with a fraction is not an integer to the JSON library, so 7777.0 is
      // refused as well as 7777.5. The range is tested on the long long, before narrowing to int.
      if (value->is_number_integer() && value->get<long long>() >= min && value->get<long long>() <= max) {
        out = static_cast<int>(value->get<long long>());
      } else {
        Fail(std::string(key) + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
      }
    }
  }
  // Zero passes here, unlike in ParsePositive. Settings that must be above zero need a later
  // check, as Parse does for tickRate and leaseSeconds.
  template <class Number>
  void NonNegative(const char* key, Number& out) {
    if (const Json* value = Take(key)) {
      if (value->is_number() && value->get<double>() >= 0 && std::isfinite(value->get<double>())) {
        out = static_cast<Number>(value->get<double>());
      } else {
        Fail(std::string(key) + " must be a number of at least 0");
      }
    }
  }
  // Returns the value of a key, or null when the key is absent or an earlier read failed; an
  // absent key therefore leaves its target at the default. A JSON null is present, so "port": null
  // is an error and not a request for the default. The pointer refers into the JSON object.
  const Json* Take(const char* key) {
    if (!ok_) return nullptr;
    // Recorded even when the key is absent: seen_ is the list of known keys that Finish compares
    // against.
    seen_.insert(key);
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
  }
  // Fails when the object has a key nobody asked for (a misspelt setting).
  bool Finish() {
    // Call this after the last read, since a key not yet asked for would count as unknown.
    if (!ok_) return false;
    for (const auto& [key, value] : object_.items()) {
      if (!seen_.contains(key)) Fail("has an unknown key \"" + key + "\"");
    }
    return ok_;
  }
  void Fail(const std::string& why) {
    // Only the first reason is kept. The text joins place and cause, such as "table 2 minPlayers
    // must be a whole number from 1 to 32767".
    if (ok_) error_ = where_ + " " + why;
    ok_ = false;
  }

 private:
  const Json& object_;
  std::string where_;
  std::string& error_;
  std::set<std::string> seen_;
  bool ok_ = true;
};

bool ReadGameTimings(const Json& json, const std::string& where, GameTimings& timings, std::string& error) {
  ObjectReader reader(json, where, error);
  const auto seconds = [&reader](const char* key, std::optional<float>& out) {
    float value = 0;
    // Asks for the key first to tell absent from zero: without it the optional stays unset and the
    // game keeps its own default, while an explicit 0 is stored as 0. A mistyped value also stores
    // 0, but then Finish returns false.
    if (reader.Take(key) == nullptr) return;
    reader.NonNegative(key, value);
    out = value;
  };
  seconds("defaultAnimationTime", timings.defaultAnimationTime);
  seconds("gameFinishAnimationTime", timings.gameFinishAnimationTime);
  seconds("timeToStartSwaraMatch", timings.timeToStartSwaraMatch);
  return reader.Finish();
}

bool ReadLimits(const Json& json, ConnectionLimitOptions& limits, std::string& error) {
  ObjectReader reader(json, "the configuration's limits", error);
  reader.NonNegative("authenticationTimeout", limits.authenticationTimeout);
  reader.NonNegative("readyTimeout", limits.readyTimeout);
  reader.Int("connectionsPerUser", 1, INT_MAX, limits.connectionsPerUser);
  reader.Int("readBytesPerFrame", 1024, INT_MAX, limits.readBytesPerFrame);
  reader.Int("readMessagesPerFrame", 1, INT_MAX, limits.readMessagesPerFrame);
  return reader.Finish();
}

// Serves both the server-wide timings and those of a single table; where names the one at fault in
// the message. Fields whose keys are absent keep the value the caller passed in.
bool ReadTimings(const Json& json, const std::string& where, TableSettings& timings, std::string& error) {
  ObjectReader reader(json, where, error);
  reader.Int("timeToJoin", 0, INT_MAX, timings.timeToJoin);
  reader.NonNegative("turnTime", timings.turnTime);
  reader.NonNegative("maxInactiveTime", timings.maxInactiveTime);
  reader.NonNegative("timeToStartMatch", timings.timeToStartMatch);
  return reader.Finish();
}

// A configured table with an operator's defaults.
ConfiguredTable DefaultTable() {
  ConfiguredTable table;
  table.record = PokerTableSetup::ForNewTable();
  // Stays when the table's entry gives no name.
  table.record.Name = "Table";
  return table;
}

// Fills a table that already holds its defaults. Plain fields are read first; mode and id are then
// checked as text and converted, after Finish has confirmed that the reads succeeded.
bool ReadTable(const Json& json, const std::string& where, ConfiguredTable& table, std::string& error) {
  PokerTableSetup& record = table.record;
  ObjectReader reader(json, where, error);
  reader.Text("id", record.Id);
  // Starts as the name of the default mode, so an entry without "mode" goes through the same
  // lookup as one that has it.
  std::string mode = std::string(GetName(record.Mode));
  reader.Text("mode", mode);
  reader.Text("name", record.Name);
  reader.Int("order", INT_MIN, INT_MAX, record.Order);
  reader.Int("minPlayers", 1, 32767, record.MinPlayers);
  reader.Int("maxPlayers", 1, 32767, record.MaxPlayers);
  reader.Int("maxTotalPlayers", 1, INT_MAX, record.MaxTotalPlayers);
  reader.Int("blind", INT_MIN, INT_MAX, record.Blind);
  reader.Int("minBuyIn", INT_MIN, INT_MAX, record.MinBuyIn);
  reader.Int("maxBuyIn", INT_MIN, INT_MAX, record.MaxBuyIn);
  reader.Int("commission", INT_MIN, INT_MAX, record.Commission);
  // At most 8760 hours, which is 365 days.
  reader.Int("hours", 1, 24 * 365, table.hours);
  if (const Json* timings = reader.Take("timings")) {
    // Starts from fresh TableSettings, not from the server's timings. A table that gives only
    // timeToJoin gets the TableSettings default for turnTime, even when the server-wide timings
    // set another.
    table.timings = TableSettings{};
    // The nested reader's failure is unknown to the outer one, whose Finish could still succeed,
    // so it must be returned here.
    if (!ReadTimings(*timings, where + " timings", *table.timings, error)) return false;
  }
  if (!reader.Finish()) return false;
  bool knownMode = false;
  for (const auto& member : TableGameModeMembers) {
    // None is a member of the enum but no playable mode, so the text "None" is refused like an
    // unknown name.
    if (member.name == mode && member.value != TableGameMode::None) {
      record.Mode = member.value;
      knownMode = true;
    }
  }
  if (!knownMode) {
    error = where + " mode \"" + mode + "\" is neither Poker36 nor Poker21";
    return false;
  }
  if (!record.Id.empty()) {
    const auto id = net::Guid::Parse(record.Id);
    if (!id) {
      error = where + " id \"" + record.Id + "\" is not a GUID";
      return false;
    }
    // Stores the GUID's own text form, so different accepted spellings of one GUID end up as the
    // same id.
    record.Id = id->ToString();
  }
  return true;
}

}  // namespace

// Keys absent from the JSON leave options as they were. The tick rate range, the lease range, the
// certificate pairing and the server id are checked in Parse, not here, so a direct caller gets
// them unchecked. After a false result options may be partly changed.
bool ServerOptions::ApplyConfig(const std::string& jsonText, ServerOptions& options, std::string& error) {
  // With exceptions off, bad JSON yields a discarded value that is tested next.
  const Json json = Json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    error = "the configuration is not valid JSON";
    return false;
  }
  ObjectReader reader(json, "the configuration", error);
  reader.Text("backend", options.backend.url);
  reader.Text("backendPin", options.backend.certificateSha256);
  reader.Text("backendCa", options.backend.caFile);
  reader.Text("credential", options.backend.credentialFile);
  reader.Int("backendCalls", 1, kMaxBackendCalls, options.backendCalls);
  reader.Text("listenAddress", options.listenAddress);
  reader.Text("publicAddress", options.publicAddress);
  reader.Int("port", 0, 65535, options.port);
  reader.Text("serverId", options.serverId);
  reader.NonNegative("leaseSeconds", options.leaseSeconds);
  reader.Text("certificate", options.certificateFile);
  reader.Text("privateKey", options.privateKeyFile);
  reader.NonNegative("tickRate", options.tickRate);
  if (const Json* timings = reader.Take("timings")) {
    // Take returns null once the reader has failed, so a nested read cannot overwrite an earlier
    // error.
    if (!ReadTimings(*timings, "the configuration's timings", options.timings, error)) return false;
  }
  if (const Json* limits = reader.Take("limits")) {
    if (!ReadLimits(*limits, options.limits, error)) return false;
  }
  if (const Json* timings = reader.Take("gameTimings")) {
    if (!ReadGameTimings(*timings, "the configuration's gameTimings", options.gameTimings, error)) return false;
  }
  if (const Json* tables = reader.Take("tables")) {
    if (!tables->is_array()) {
      error = "the configuration's tables must be an array";
      return false;
    }
    // The array replaces the tables already in options instead of adding to them; an empty array
    // leaves none.
    options.tables.clear();
    for (std::size_t i = 0; i < tables->size(); ++i) {
      ConfiguredTable table = DefaultTable();
      // Messages count tables from 1, so the first entry is "table 1".
      if (!ReadTable((*tables)[i], "table " + std::to_string(i + 1), table, error)) return false;
      options.tables.push_back(std::move(table));
    }
  }
  return reader.Finish();
}

// Arguments are scanned from left to right and the first bad one ends the parse. A --help reached
// before that returns default options with exitNow set, so the caller must test exitNow before
// using the result.
std::optional<ServerOptions> ServerOptions::Parse(int argc, char** argv, std::string& message, bool& exitNow) {
  exitNow = false;
  // Held back until the file is applied, so the position of --config does not matter: "--port 9000
  // --config a.json" gives port 9000 even if the file says 8000. Repeated options are applied in
  // order and the last one wins; of several --config only the last file is read.
  std::vector<std::pair<std::string, std::string>> given;
  std::string configFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      message = HelpText();
      exitNow = true;
      return ServerOptions{};
    }
    // A new option must be listed here and also handled in the texts map or the chain below;
    // listed here alone, it would be accepted and have no effect.
    static const std::set<std::string> kValued{"--config", "--backend", "--backend-pin", "--backend-ca", "--credential", "--backend-calls", "--listen", "--public-address", "--port",
                                               "--server-id", "--lease-seconds", "--cert", "--key", "--tick-rate", "--auth-timeout", "--ready-timeout",
                                               "--connections-per-user", "--read-bytes-per-frame", "--read-messages-per-frame"};
    if (!kValued.contains(arg)) {
      message = "unknown option " + arg + " (see --help)";
      return std::nullopt;
    }
    // An empty value is refused, so the command line can replace a text from the file but cannot
    // clear it.
    if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
      message = arg + " needs a value";
      return std::nullopt;
    }
    if (arg == "--config") {
      configFile = argv[++i];
    } else {
      given.emplace_back(arg, argv[++i]);
    }
  }

  ServerOptions options;
  if (!configFile.empty()) {
    std::ifstream file(configFile);
    if (!file) {
      message = "cannot read the configuration " + configFile;
      return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    if (!ApplyConfig(text.str(), options, message)) {
      // Puts the file name before the reason that ApplyConfig left in message.
      message = configFile + ": " + message;
      return std::nullopt;
    }
  }
  // Options taken as plain text, each mapped to the field it overwrites.
  const std::map<std::string, std::string*> texts{{"--backend", &options.backend.url},
                                                 {"--backend-pin", &options.backend.certificateSha256},
                                                 {"--backend-ca", &options.backend.caFile},
                                                 {"--credential", &options.backend.credentialFile},
                                                 {"--listen", &options.listenAddress},
                                                 {"--public-address", &options.publicAddress}, {"--server-id", &options.serverId},
                                                 {"--cert", &options.certificateFile},         {"--key", &options.privateKeyFile}};
  for (const auto& [arg, value] : given) {
    // Each numeric branch is entered only when its option matches and its value is bad. A good
    // value is stored by the parse call inside the condition, after which the remaining tests fail
    // on the option name and the loop goes on.
    if (const auto text = texts.find(arg); text != texts.end()) {
      *text->second = value;
    } else if (arg == "--port" && !ParseInt(value, 0, 65535, options.port)) {
      message = "--port needs a number from 0 to 65535";
      return std::nullopt;
    } else if (arg == "--backend-calls" && !ParseInt(value, 1, kMaxBackendCalls, options.backendCalls)) {
      message = "--backend-calls needs a whole number from 1 to " + std::to_string(kMaxBackendCalls);
      return std::nullopt;
    } else if (arg == "--lease-seconds" && !ParsePositive(value, options.leaseSeconds)) {
      message = "--lease-seconds needs a positive number of seconds";
      return std::nullopt;
    } else if (arg == "--tick-rate" && !ParsePositive(value, options.tickRate)) {
      message = "--tick-rate needs a positive number";
      return std::nullopt;
    } else if ((arg == "--auth-timeout" && !ParsePositive(value, options.limits.authenticationTimeout)) ||
               (arg == "--ready-timeout" && !ParsePositive(value, options.limits.readyTimeout))) {
      message = arg + " needs a positive number of seconds";
      return std::nullopt;
    } else if ((arg == "--connections-per-user" && !ParseInt(value, 1, INT_MAX, options.limits.connectionsPerUser)) ||
               (arg == "--read-bytes-per-frame" && !ParseInt(value, 1024, INT_MAX, options.limits.readBytesPerFrame)) ||
               (arg == "--read-messages-per-frame" && !ParseInt(value, 1, INT_MAX, options.limits.readMessagesPerFrame))) {
      // Three options share this branch, and only the byte limit has a minimum other than 1.
      message = arg + (arg == "--read-bytes-per-frame" ? " needs a whole number of at least 1024" : " needs a positive whole number");
      return std::nullopt;
    }
  }
  // From the file or the command line: the frame loop runs whole frames per second.
  if (!(options.tickRate >= kMinTickRate && options.tickRate <= kMaxTickRate)) {
    message = "the tick rate must be from " + std::to_string(static_cast<int>(kMinTickRate)) + " to " +
              std::to_string(static_cast<int>(kMaxTickRate)) + " frames per second";
    return std::nullopt;
  }
  // Also catches a 0 from the file, which NonNegative lets through. With a renewal every third of
  // the lease, the bounds mean one every 0.1 to 1200 seconds.
  if (!(options.leaseSeconds >= 0.3 && options.leaseSeconds <= 3600)) {
    message = "the lease must last from 0.3 to 3600 seconds";
    return std::nullopt;
  }
  // Either both paths are set or neither. TransportSettings looks only at the certificate path to
  // choose an in-memory pair, so it relies on this.
  if (options.certificateFile.empty() != options.privateKeyFile.empty()) {
    message = "--cert and --key go together";
    return std::nullopt;
  }
  // The id becomes one segment of servers/{id}; a slash would split it into more.
  if (options.serverId.empty() || options.serverId.find('/') != std::string::npos) {
    message = "the server id must be a non-empty document id without '/'";
    return std::nullopt;
  }
  return options;
}
