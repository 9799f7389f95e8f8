#pragma once

#include <optional>
#include <string>
#include <vector>

#include "FirebaseClient/FirebaseObjects.h"
#include "backend/BackendCallerOptions.h"
#include "Networking/TableSettings.h"

// A table that the configuration asks the server to host: its stored record (Id empty: a new
// table with a new GUID at each start; else that table, created or taken over and its settings
// rewritten), how many hours it stays open, and its own timings.
struct ConfiguredTable {
  PokerTableSetup record;
  int hours = 24;
  // The timing fields of these settings (timeToJoin, turnTime, maxInactiveTime,
  // timeToStartMatch) replace the server's for this table.
  std::optional<TableSettings> timings;
};

// The waits of the hosted game that its table template sets, for every table of the server:
// seconds of the deal animation per dealt player, of the end-of-game animation step, and of the
// countdown before a swara game. Unset: the game's own defaults.
struct GameTimings {
  std::optional<float> defaultAnimationTime;
  std::optional<float> gameFinishAnimationTime;
  std::optional<float> timeToStartSwaraMatch;
};

// The limits on every connection that an operator may change (the same defaults as the
// networking package's and the authenticator's).
struct ConnectionLimitOptions {
  double authenticationTimeout = 30;  // seconds from the connection to its authentication
  double readyTimeout = 30;           // seconds from the authentication to the client's Ready
  int connectionsPerUser = 4;         // open connections of one user on this server
  int readBytesPerFrame = 64 * 1024;  // read from one connection in one frame at most
  int readMessagesPerFrame = 64;
};

// The table server's settings: the command line over an optional JSON configuration file.
struct ServerOptions {
  backend::BackendCallerOptions backend;  // the backend service and this server's credential
  // Backend calls under way at once (each over its own kept-alive connection): joins of many
  // players authenticate in parallel; one table's money writes keep their order.
  int backendCalls = 8;
  std::string listenAddress = "0.0.0.0";
  std::string publicAddress = "127.0.0.1";
  int port = 7777;
  std::string serverId = "local-1";
  // How long the server's hold on its id lasts without a renewal (it renews every third of it):
  // after a crash on another host the id can be taken over that much later.
  double leaseSeconds = 30;
  // PEM files; when they do not exist yet a self-signed pair is generated and written there.
  // Both empty: a pair is generated in memory (a new fingerprint at every start).
  std::string certificateFile;
  std::string privateKeyFile;
  // A command is handled at the next frame and its state change leaves at the end of it.
  double tickRate = 60;
  // Only the timing fields count: what a stored table record does not hold.
  TableSettings timings;
  GameTimings gameTimings;
  ConnectionLimitOptions limits;
  std::vector<ConfiguredTable> tables;

  static const char* HelpText();
  // On a bad option `message` says why and nothing is returned; for --help the text is in
  // `message` and `exitNow` is set.
  static std::optional<ServerOptions> Parse(int argc, char** argv, std::string& message, bool& exitNow);
  // Applies a JSON configuration (the format of HelpText) onto `options`.
  static bool ApplyConfig(const std::string& jsonText, ServerOptions& options, std::string& error);
};
