#pragma once

// The rest of a test table server's main, once it has taken its own options out: seka-server's
// options, the soft termination on SIGINT/SIGTERM, and the run with the games it hosts.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "HostedGames.h"
#include "ServerApp.h"
#include "ServerOptions.h"

namespace e2etest {

inline std::atomic<int> testServerSignals{0};

inline int RunTestServer(std::vector<char*> arguments, const std::function<HostedGames(const ServerOptions&)>& games) {
  std::string message;
  bool exitNow = false;
  auto options = ServerOptions::Parse(static_cast<int>(arguments.size()), arguments.data(), message, exitNow);
  if (!options || exitNow) {
    std::fputs((message + "\n").c_str(), options ? stdout : stderr);
    return options ? 0 : 2;
  }
  std::signal(SIGINT, [](int) { testServerSignals.fetch_add(1); });
  std::signal(SIGTERM, [](int) { testServerSignals.fetch_add(1); });
  HostedGames hosted = games(*options);
  return ServerApp(std::move(*options), std::move(hosted)).Run(testServerSignals);
}

}  // namespace e2etest
