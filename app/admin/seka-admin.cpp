// The operator's tool for the backend service: tables, users, balances, the minimum version and
// service credentials.
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "AdminCommands.h"
#include "AdminSession.h"
#include "backend/BackendCallerOptions.h"
#include "engine/Log.h"

int main(int argc, char** argv) {
  backend::BackendCallerOptions caller;
  std::set<std::string> given;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << AdminCommands::Usage();
      return 0;
    }
    // An option takes the next argument as its value whatever it looks like, and ++i steps over
    // it, so "--help" right after an option is that option's value.
    if (backend::BackendCallerOptions::IsOption(argument)) {
      if (i + 1 >= argc) {
        std::cerr << "seka-admin: " << argument << " needs a value (see --help)\n";
        return 2;
      }
      // insert reports false when the option is already in the set, so a repeat is refused before
      // its value is stored.
      if (!given.insert(argument).second) {
        std::cerr << "seka-admin: " << argument << " is given more than once (see --help)\n";
        return 2;
      }
      caller.Set(argument, argv[++i]);
      continue;
    }
    // Anything that is not an option is kept in order and becomes the command for Run.
    words.push_back(argument);
  }
  backend::BackendOptions options;
  options.mode = backend::BackendOptions::Mode::Service;
  std::string error;
  if (!caller.ApplyTo(options, error)) {
    std::cerr << "seka-admin: " << error << " (see --help)\n";
    return 2;
  }
  engine::Log::SetStderrLevel(engine::LogLevel::Warning);
  AdminSession session(std::move(options));
  if (!session.Open(error)) {
    // The options were moved into the session, so the address is read from `caller`. Exit code 1
    // means the session did not open, while 2 means a bad command line.
    std::cerr << "seka-admin: cannot reach the backend service " << caller.url << ": " << error << "\n";
    return 1;
  }
  AdminCommands commands(session, std::cout, std::cerr);
  return commands.Run(words);
}
