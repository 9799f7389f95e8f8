// The operator's tool for the backend store: tables, users, balances and the minimum version.
#include <iostream>
#include <string>
#include <vector>

#include "AdminCommands.h"
#include "AdminSession.h"
#include "engine/Log.h"

int main(int argc, char** argv) {
  std::string storeFile;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << AdminCommands::Usage();
      return 0;
    }
    if (argument == "--backend") {
      if (i + 1 >= argc) {
        std::cerr << "seka-admin: --backend needs a file (see --help)\n";
        return 2;
      }
      storeFile = argv[++i];
      continue;
    }
    words.push_back(argument);
  }
  if (storeFile.empty()) {
    std::cerr << "seka-admin: --backend FILE is required (see --help)\n";
    return 2;
  }
  engine::Log::SetStderrLevel(engine::LogLevel::Warning);
  AdminSession session(storeFile);
  std::string error;
  if (!session.Open(error)) {
    std::cerr << "seka-admin: cannot open the store " << storeFile << ": " << error << "\n";
    return 1;
  }
  AdminCommands commands(session, std::cout, std::cerr);
  return commands.Run(words);
}
