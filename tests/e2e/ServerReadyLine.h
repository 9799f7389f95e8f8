#pragma once

#include <cstdio>
#include <optional>
#include <string>

// The line a table server prints on standard output once it is ready:
//   ready port=<port> cert=<sha256 hex> tables=<count>
struct ServerReadyLine {
  int port = 0;
  std::string cert;
  unsigned tables = 0;

  static std::optional<ServerReadyLine> Parse(const std::string& line) {
    ServerReadyLine ready;
    char cert[65] = {};
    if (std::sscanf(line.c_str(), "ready port=%d cert=%64[0-9a-f] tables=%u", &ready.port, cert, &ready.tables) != 3) return std::nullopt;
    ready.cert = cert;
    if (ready.cert.size() != 64 || ready.port <= 0) return std::nullopt;
    return ready;
  }
};
