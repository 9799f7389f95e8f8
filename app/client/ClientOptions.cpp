#include "ClientOptions.h"

#include <cstdlib>
#include <string_view>

const char* ClientOptions::HelpText() {
  return "Usage: seka-client [options]\n"
         "\n"
         "Runs the game client.\n"
         "\n"
         "Options:\n"
         "  --backend FILE    the backend store shared with the table servers (default var/backend.db)\n"
         "  --profile DIR     where this client keeps its sign-in (default var/profile)\n"
         "  --headless        run without a window (tests and scripted clients)\n"
         "  --frames N        quit after N frames (default: run until closed)\n"
         "  --fps N           frames per second of the frame loop (default 60)\n"
         "  --version         print the application version and exit\n"
         "  --help            show this text\n";
}

namespace {

bool ParsePositive(std::string_view text, double& out) {
  std::string copy(text);
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  if (copy.empty() || end != copy.c_str() + copy.size() || !(value > 0)) return false;
  out = value;
  return true;
}

}  // namespace

std::optional<ClientOptions> ClientOptions::Parse(int argc, char** argv, std::string& message, bool& exitNow) {
  ClientOptions options;
  exitNow = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto next = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      message = HelpText();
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
    } else if (arg == "--backend" || arg == "--profile") {
      auto value = next();
      if (!value || value->empty()) {
        message = std::string(arg) + " needs a path";
        return std::nullopt;
      }
      (arg == "--backend" ? options.backendFile : options.profileDirectory) = std::string(*value);
    } else if (arg == "--frames" || arg == "--fps") {
      auto value = next();
      double number = 0;
      if (!value || !ParsePositive(*value, number)) {
        message = std::string(arg) + " needs a positive number";
        return std::nullopt;
      }
      if (arg == "--frames") {
        options.frames = static_cast<long>(number);
      } else {
        options.fps = number;
      }
    } else {
      message = "unknown option " + std::string(arg) + " (see --help)";
      return std::nullopt;
    }
  }
  return options;
}
