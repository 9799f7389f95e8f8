#pragma once

// A real table server for the end-to-end tests: started against a backend service with a free
// port of loopback, waited for until it is ready, and stopped softly.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ServerReadyLine.h"

namespace e2etest {

using namespace std::chrono_literals;

constexpr auto kProcessTimeout = 30s;
constexpr const char* kServerId = "e2e-1";

// The server as server `kServerId`; null (with a test failure and its transcript) when it did
// not get ready. `ready` receives its ready line. `backend`: the service's address, pin and
// the credential file.
inline std::unique_ptr<ChildProcess> StartTableServer(const std::string& executable, const std::vector<std::string>& backend,
                                                      const std::vector<std::string>& extra, std::optional<ServerReadyLine>& ready) {
  std::vector<std::string> arguments = backend;
  for (const char* argument : {"--port", "0", "--listen", "127.0.0.1", "--server-id", kServerId, "--tick-rate", "60"}) arguments.push_back(argument);
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  auto server = std::make_unique<ChildProcess>(executable, arguments);
  const auto line = server->WaitForLine("ready ", kProcessTimeout);
  if (!line || !(ready = ServerReadyLine::Parse(*line))) {
    ADD_FAILURE() << "the server did not get ready:\n" << server->Transcript();
    return nullptr;
  }
  return server;
}

inline void StopTableServer(ChildProcess& server) {
  server.Signal(SIGTERM);
  EXPECT_TRUE(server.WaitForLine("stopped", kProcessTimeout)) << server.Transcript();
  EXPECT_EQ(server.Wait(kProcessTimeout), 0) << server.Transcript();
}

// A server configuration with short waits, so that whole games take seconds; returns its path.
inline std::string WriteQuickTimings(const std::string& file) {
  std::ofstream(file) << R"({"timings": {"turnTime": 10, "timeToStartMatch": 1, "timeToJoin": 30},
                             "gameTimings": {"defaultAnimationTime": 0.05, "gameFinishAnimationTime": 0.1,
                                             "timeToStartSwaraMatch": 0.5}})";
  return file;
}

}  // namespace e2etest
