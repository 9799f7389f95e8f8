/*
 * Turns the command line into a ClientOptions and writes the help text. Parse walks the arguments
 * once from left to right and stops at the first bad one, then checks what only the finished set
 * can tell: whether the backend accepts its options, and whether e-mail and password came as a
 * pair. The profile folder is settled last, because its default depends on the e-mail. Numbers go
 * through ClientScript's argument parsers, so an option and a script argument accept the same
 * spellings.
 */
#include "ClientOptions.h"

#include "DevToolsScene.h"

#include "ClientScript.h"

#include <cstdlib>
#include <string_view>

// `gameCommands` is inserted as it is, so it must bring its own indentation and closing newline,
// as ClientGames::ScriptHelp gives them; otherwise --step-timeout would run on from the last
// command.
std::string ClientOptions::HelpText(const std::string& gameCommands) {
  return std::string("Usage: seka-client [options]\n"
         "\n"
         "Runs the game client.\n"
         "\n"
         "Options:\n") +
         backend::BackendCallerOptions::HelpText(false) +
         std::string("  --profile DIR     where this client keeps its sign-in (default: var/profiles/EMAIL with\n"
         "                    --email, one per user; var/profile without)\n"
         "  --headless        run without a window (tests and scripted clients)\n"
         "  --frames N        quit after N frames (default: run until closed)\n"
         "  --fps N           frames per second of the frame loop (default 60)\n"
         "  --dev-tools       open the developer tools instead of the sign-in (development builds only)\n"
         "  --version         print the application version and exit\n"
         "  --help            show this text\n"
         "\n"
         "Scripted mode (for tests and for starting table connections by hand):\n"
         "  --email E --password P   sign in as this user (without them: the user of the profile's\n"
         "                    kept sign-in, named by the signed-in line)\n"
         "  --table ID        join this table as the lobby does (its server record gives the address,\n"
         "                    the port and the certificate to pin), through the network scene\n"
         "  --script TEXT     commands separated by ';', run in order once the table is joined:\n"
         "                      sit N       take seat N and wait until seated\n"
         "                      standup     leave the seat and wait until unseated\n"
         "                      return      come back from off-game\n"
         "                      await W     wait until W: admitted | approved | offline\n"
         "                      wait S      wait S seconds\n"
         "                      pause       wait for a line on standard input\n"
         "                      account     read the signed-in user's stored balance and active game\n"
         "                      say TEXT    say TEXT in the table chat\n"
         "                      emoji N     send emoji N to the table chat\n"
         "                      leave       leave the table (the leave button) and wait until offline\n"
         "                      quit        stop at once\n"
         "                    and the game's commands:\n") +
         gameCommands +
         "  --step-timeout S  seconds a step may wait without progress before the script fails (default 20)\n"
         "\n"
         "  The scripted client prints one line per event on standard output:\n"
         "    signed-in UID EMAIL | server IP PORT | connecting TABLE | table-scene NAME | admitted |\n"
         "    seated N | approved BALANCE | unseated | account BALANCE ACTIVEGAME|none |\n"
         "    chat NICKNAME: TEXT | chat-emoji NICKNAME N | offline REASON | done | error TEXT\n"
         "  and exits with 0 when the script ran to its end, 1 when a step failed.\n";
}

// There are three outcomes: options with `exitNow` false (run), options with `exitNow` true (print
// `message` and stop), or nothing, with the reason in `message`. --help and --version return as
// soon as they are met, so later arguments are not looked at, while a bad one before them still
// fails. When one of the client's own value options is repeated, the last value wins.
std::optional<ClientOptions> ClientOptions::Parse(int argc, char** argv, std::string& message, bool& exitNow,
                                                 const std::string& gameCommands) {
  ClientOptions options;
  exitNow = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Takes the following argument as a value and steps `i` past it, so that the loop does not
    // read it as an option. Whatever stands there is taken, leading dashes included. At the end of
    // argv it yields nothing and leaves `i` alone.
    auto next = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      message = HelpText(gameCommands);
      exitNow = true;
      return options;
    }
    if (arg == "--version") {
      message = std::string(SEKA_APP_VERSION) + "\n";
      exitNow = true;
      return options;
    }
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--dev-tools") {
      // Refused while parsing, because a client without the tools registers no such scene to open.
      if (!DevToolsScene::Available()) {
        message = "--dev-tools: this client was built without the developer tools (configure with -DSEKA_DEV_TOOLS=ON)";
        return std::nullopt;
      }
      options.devTools = true;
    } else if (backend::BackendCallerOptions::IsOption(arg) && arg != "--credential") {
      // --credential is kept out of this branch, so it ends as an unknown option below.
      auto value = next();
      if (!value || value->empty()) {
        message = std::string(arg) + " needs a value";
        return std::nullopt;
      }
      options.backend.Set(arg, std::string(*value));
    } else if (arg == "--profile" || arg == "--email" || arg == "--password" || arg == "--table" ||
               arg == "--script") {
      auto value = next();
      if (!value || value->empty()) {
        message = std::string(arg) + " needs a value";
        return std::nullopt;
      }
      // The condition above admits five names, so the last alternative can only be --script.
      std::string& target = arg == "--profile"    ? options.profileDirectory
                            : arg == "--email"    ? options.email
                            : arg == "--password" ? options.password
                            : arg == "--table"    ? options.tableId
                                                  : options.script;
      target = std::string(*value);
    } else if (arg == "--frames") {
      const auto value = next();
      // A missing value and an unreadable one both become nullopt and share one message. 0 is
      // refused too: running without a limit is asked for by leaving the option out.
      const auto frames = value ? ClientScript::IntArgument(std::string(*value)) : std::nullopt;
      if (!frames || *frames <= 0) {
        message = "--frames needs a positive whole number";
        return std::nullopt;
      }
      options.frames = *frames;
    } else if (arg == "--fps" || arg == "--step-timeout") {
      const auto value = next();
      // Fractions are welcome here, as in --fps 29.97. SecondsArgument lets 0 through, hence the
      // further test below.
      const auto number = value ? ClientScript::SecondsArgument(std::string(*value)) : std::nullopt;
      if (!number || *number <= 0) {
        message = std::string(arg) + " needs a positive number";
        return std::nullopt;
      }
      (arg == "--fps" ? options.fps : options.stepTimeout) = *number;
    } else {
      message = "unknown option " + std::string(arg) + " (see --help)";
      return std::nullopt;
    }
  }
  // A trial run into a throwaway object: only the verdict and `message` count, so bad backend
  // settings are reported while still parsing.
  backend::BackendOptions check;
  if (!options.backend.ApplyTo(check, message)) return std::nullopt;
  // True when exactly one of the two is given. Neither is fine: the profile's kept sign-in is used
  // then.
  if (options.email.empty() != options.password.empty()) {
    message = "--email and --password go together";
    return std::nullopt;
  }
  if (options.profileDirectory.empty()) options.profileDirectory = DefaultProfile(options.email);
  return options;
}

std::string ClientOptions::DefaultProfile(const std::string& email) {
  if (email.empty()) return "var/profile";
  // One path segment, the same for the same e-mail and different for different ones: letters,
  // digits and "@._-" stay, every other byte becomes %XX.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (const char c : email) {
    // char may be signed: without the cast a byte from 0x80 up would be negative, and its shifted
    // value would index before kHex.
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '.' || c == '_' || c == '-') {
      name += c;
    } else {
      // The text "a+b" becomes "a%2Bb": '+' is byte 0x2B, whose halves 2 and 11 pick '2' and 'B'.
      // '%' is not among the kept characters and becomes "%25", so a typed "%2B" cannot end up
      // equal to an escaped '+'.
      name += '%';
      name += kHex[byte >> 4];
      name += kHex[byte & 0xF];
    }
  }
  // The kept characters can still spell the two names that a file system reads as the folder
  // itself and its parent. Escaping the first dot turns "." into "%2E" and ".." into "%2E.".
  if (name == "." || name == "..") name = "%2E" + name.substr(1);
  return "var/profiles/" + name;
}
