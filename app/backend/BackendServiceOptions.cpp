/*
 * Builds the settings of the service from an optional JSON file and the command line. Parse first
 * applies the configuration through ApplyConfig, then writes the command line's values over it in
 * the same options object. The rules that tie options together run only after both passes, because
 * either source may supply each half. A failure at any stage returns a message and no options.
 */
#include "BackendServiceOptions.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "backend/PostgresConnection.h"

namespace {

// Accepts text only if all of it is one decimal number. from_chars skips no spaces and takes no
// plus sign, and the end check refuses "80a", where parsing stops after 80. A number too large for
// long long gives an error code and so nullopt. "-5" does parse, so the caller must check the
// range.
std::optional<long long> WholeNumber(const std::string& text) {
  long long value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// The keys listed here must stay in step with those ApplyConfig looks up: it ignores a key it does
// not know, so a name misspelled here would have no effect and give no error.
std::string BackendServiceOptions::HelpText() {
  return "seka-backend: accounts and the document database as a network service (HTTPS calls, WebSocket listeners).\n"
         "It alone opens the store; every other process reaches the data through it.\n\n"
         "Usage: seka-backend --store FILE [options]\n"
         "       seka-backend --database CONNINFO [options]\n"
         "       seka-backend --store FILE --create\n"
         "       seka-backend --store FILE --issue-credential NAME --credential-out FILE\n\n"
         "Options:\n"
         "  --store FILE        the embedded SQLite store (it must exist: see --create)\n"
         "  --database CONNINFO the store on a PostgreSQL server instead, shared by every seka-backend\n"
         "                      given the same one: a libpq connection string or URI, e.g.\n"
         "                      \"host=db.example port=5432 dbname=seka user=seka\" (the tables are in its\n"
         "                      current schema). It must hold no password, since others can read a\n"
         "                      command line: libpq reads that from ~/.pgpass (or PGPASSFILE), or give\n"
         "                      the whole string as \"database\" in a --config file only you can read.\n"
         "  --create            create a new, empty store (--store or --database) and exit (refused when one exists)\n"
         "  --issue-credential NAME --credential-out FILE\n"
         "                      make a service credential straight in the store (the first one, for\n"
         "                      seka-admin), write it to a new file with mode 0600 and exit\n"
         "  --read-only         serve reads and refuse every write (chosen by itself when the store\n"
         "                      cannot be written by this user)\n"
         "  --listen ADDR       the address to listen on (default 127.0.0.1)\n"
         "  --port N            the port (default 8443; 0: any free port)\n"
         "  --cert FILE --key FILE   PEM certificate and key; made (self-signed) and written there when\n"
         "                      both are missing. Without them a new pair is made at each start.\n"
         "  --config FILE       JSON settings, overridden by the options above:\n"
         "                      {\"store\", \"database\", \"listen\", \"port\", \"cert\", \"key\", \"passwordCost\": \"interactive\"|\"minimal\",\n"
         "                       \"limits\": {\"maxBodyBytes\", \"maxHeaderBytes\", \"maxMessageBytes\", \"maxQueryResults\",\n"
         "                       \"maxWritesPerCommit\", \"maxListenersPerConnection\", \"maxConnections\",\n"
         "                       \"idleTimeoutMs\", \"headerTimeoutMs\", \"bodyTimeoutMs\", \"signInsPerAccount\",\n"
         "                       \"signInsPerAddress\", \"signInWindowSeconds\"}}\n"
         "  --help              show this text\n\n"
         "When serving it prints \"ready port=N cert=SHA256\" (the fingerprint callers pin with --backend-pin),\n"
         "stops on SIGINT or SIGTERM after answering the calls in flight, then prints \"stopped\".\n"
         "A missing store is an error (exit code 2), never created by accident.\n";
}

bool BackendServiceOptions::ApplyConfig(const std::string& jsonText, BackendServiceOptions& options, std::string& error) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value
  // instead of throwing.
  const auto json = nlohmann::json::parse(jsonText, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    error = "the configuration is not a JSON object";
    return false;
  }
  // Returns false only for a value of the wrong type. An absent key counts as success and leaves
  // the target as it was, which keeps the defaults.
  const auto text = [&](const char* key, std::string& target) {
    if (!json.contains(key)) return true;
    if (!json[key].is_string()) {
      error = std::string("\"") + key + "\" must be a text";
      return false;
    }
    target = json[key].get<std::string>();
    return true;
  };
  // The chain stops at the first bad key, so `error` names that one. Keys before it are already
  // written to `options`, so a caller must drop the object on failure, as Parse does.
  if (!text("store", options.storeFile) || !text("database", options.databaseUrl) || !text("listen", options.settings.listenAddress) ||
      !text("cert", options.settings.certificateFile) || !text("key", options.settings.privateKeyFile)) {
    return false;
  }
  if (json.contains("port")) {
    if (!json["port"].is_number_integer() || json["port"].get<int>() < 0 || json["port"].get<int>() > 65535) {
      error = "\"port\" must be a port number";
      return false;
    }
    options.settings.port = json["port"].get<int>();
  }
  if (json.contains("passwordCost")) {
    const auto cost = json["passwordCost"];
    // A JSON value of another type, such as a number, simply compares unequal to both texts and
    // ends in the error branch.
    if (cost == "interactive") {
      options.settings.passwordCost = backend::PasswordHasher::Cost::Interactive();
    } else if (cost == "minimal") {
      options.settings.passwordCost = backend::PasswordHasher::Cost::Minimal();
    } else {
      error = "\"passwordCost\" must be \"interactive\" or \"minimal\"";
      return false;
    }
  }
  if (json.contains("limits")) {
    const auto& limits = json["limits"];
    if (!limits.is_object()) {
      error = "\"limits\" must be an object";
      return false;
    }
    auto& l = options.settings.limits;
    // The `auto&` target lets one lambda fill both the limit fields and the plain long long copies
    // of the timeouts below.
    const auto count = [&](const char* key, auto& target) {
      if (!limits.contains(key)) return true;
      // The parser stores a whole number without a minus sign as unsigned, so -1 and 1.5 fail the
      // first test and 0 fails the second.
      if (!limits[key].is_number_unsigned() || limits[key].get<long long>() <= 0) {
        error = std::string("\"limits.") + key + "\" must be a positive whole number";
        return false;
      }
      target = static_cast<std::remove_reference_t<decltype(target)>>(limits[key].get<long long>());
      return true;
    };
    // The durations pass through plain numbers because `count` casts to its target's type. Each
    // copy starts with the present value, so an absent key writes the same duration back.
    long long idle = l.idleTimeout.count(), header = l.headerTimeout.count(), body = l.bodyTimeout.count(), window = l.signInWindow.count();
    if (!count("maxBodyBytes", l.maxBodyBytes) || !count("maxHeaderBytes", l.maxHeaderBytes) || !count("maxMessageBytes", l.maxMessageBytes) ||
        !count("maxQueryResults", l.maxQueryResults) || !count("maxWritesPerCommit", l.maxWritesPerCommit) ||
        !count("maxListenersPerConnection", l.maxListenersPerConnection) || !count("maxConnections", l.maxConnections) ||
        !count("idleTimeoutMs", idle) || !count("headerTimeoutMs", header) || !count("bodyTimeoutMs", body) ||
        !count("signInsPerAccount", l.signInsPerAccount) || !count("signInsPerAddress", l.signInsPerAddress) ||
        !count("signInWindowSeconds", window)) {
      return false;
    }
    // The unit is fixed by the key: "idleTimeoutMs": 30000 becomes 30 seconds, while the sign-in
    // window further down is given in seconds.
    l.idleTimeout = std::chrono::milliseconds(idle);
    l.headerTimeout = std::chrono::milliseconds(header);
    l.bodyTimeout = std::chrono::milliseconds(body);
    l.signInWindow = std::chrono::seconds(window);
  }
  return true;
}

std::optional<BackendServiceOptions> BackendServiceOptions::Parse(int argc, char** argv, std::string& message, bool& exitNow) {
  BackendServiceOptions options;
  exitNow = false;
  // argv[0], the program's name, is left out. Both passes walk this same list.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The configuration first, so the command line overrides it.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // This pass looks at every argument without skipping values, so help is found before the
    // second pass can complain about an unknown option.
    if (arguments[i] == "--help" || arguments[i] == "-h") {
      message = HelpText();
      exitNow = true;
      return std::nullopt;
    }
    if (arguments[i] != "--config") continue;
    if (i + 1 >= arguments.size()) {
      message = "--config needs a file";
      return std::nullopt;
    }
    std::ifstream in(arguments[i + 1]);
    std::stringstream text;
    text << in.rdbuf();
    // A file that could not be opened leaves `in` failed. An empty file gets past this check, but
    // its empty text is then refused by ApplyConfig as not being a JSON object.
    if (!in) {
      message = "cannot read the configuration " + arguments[i + 1];
      return std::nullopt;
    }
    if (!ApplyConfig(text.str(), options, message)) {
      // ApplyConfig names only the key at fault, so the file's name is put in front.
      message = arguments[i + 1] + ": " + message;
      return std::nullopt;
    }
  }
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // The two flags without a value are handled before the duplicate check, so repeating one does
    // no harm.
    if (arg == "--create") {
      options.action = Action::Create;
      continue;
    }
    if (arg == "--read-only") {
      options.readOnly = true;
      continue;
    }
    const bool takesValue = arg == "--store" || arg == "--database" || arg == "--listen" || arg == "--port" || arg == "--cert" ||
                            arg == "--key" || arg == "--config" || arg == "--issue-credential" || arg == "--credential-out";
    if (!takesValue) {
      message = "unknown option " + arg + " (see --help)";
      return std::nullopt;
    }
    // A repeated --config is refused here as well, although the first pass has by then applied
    // both files.
    if (std::find(seen.begin(), seen.end(), arg) != seen.end()) {
      message = arg + " is given twice";
      return std::nullopt;
    }
    seen.push_back(arg);
    if (i + 1 >= arguments.size()) {
      message = arg + " needs a value";
      return std::nullopt;
    }
    // The value is consumed even for --config, which was applied in the first pass. Without the
    // step its file name would be read next and refused as an unknown option.
    const std::string value = arguments[++i];
    if (arg == "--port") {
      const auto port = WholeNumber(value);
      // WholeNumber lets negative numbers through, so both ends are checked before the cast to
      // int. Port 0 is valid and asks for any free port.
      if (!port || *port < 0 || *port > 65535) {
        message = "--port needs a port number (0 to 65535)";
        return std::nullopt;
      }
      options.settings.port = static_cast<int>(*port);
    } else if (arg == "--issue-credential") {
      options.action = Action::IssueCredential;
      options.credentialName = value;
    } else if (arg != "--config") {
      (arg == "--store"            ? options.storeFile
       : arg == "--database"       ? options.databaseUrl
       : arg == "--listen"         ? options.settings.listenAddress
       : arg == "--cert"           ? options.settings.certificateFile
       : arg == "--key"            ? options.settings.privateKeyFile
                                   : options.credentialFile) = value;
    }
  }
  // Tells what the command line itself named, which the filled-in options cannot show, since the
  // configuration may have set the same field.
  const auto given = [&](const char* option) { return std::find(seen.begin(), seen.end(), option) != seen.end(); };
  // A store named on the command line replaces the one the configuration names.
  if (given("--store") && !given("--database")) options.databaseUrl.clear();
  // With a "store" in the configuration and --database on the command line, the file name is
  // dropped and only the database remains. When both options are on the command line neither is
  // cleared, and the check for both below refuses them.
  if (given("--database") && !given("--store")) options.storeFile.clear();
  if (given("--database")) {
    // Every user of the machine can read a command line: a password goes in a file.
    const auto password = backend::PostgresConnection::NamesPassword(options.databaseUrl);
    if (!password) {
      message = "--database: " + password.error().Message();
      return std::nullopt;
    }
    if (password.value()) {
      message = "--database must not hold the password: give it in the --config file's \"database\", or in libpq's password file (~/.pgpass or PGPASSFILE)";
      return std::nullopt;
    }
  }
  // An empty text means the store was not named. Together with the next check this leaves exactly
  // one of the two fields filled, and later code picks the kind of store by testing databaseUrl
  // alone.
  if (options.storeFile.empty() && options.databaseUrl.empty()) {
    message = "--store FILE (or --database) is required (see --help)";
    return std::nullopt;
  }
  if (!options.storeFile.empty() && !options.databaseUrl.empty()) {
    message = "a store is either a file (--store) or on a database server (--database), not both";
    return std::nullopt;
  }
  if (options.action == Action::IssueCredential && options.credentialFile.empty()) {
    message = "--issue-credential needs --credential-out FILE";
    return std::nullopt;
  }
  // The two tests differ only when exactly one of the files is named. Having neither is allowed,
  // and so is having both.
  if (options.settings.certificateFile.empty() != options.settings.privateKeyFile.empty()) {
    message = "--cert and --key go together";
    return std::nullopt;
  }
  return options;
}
