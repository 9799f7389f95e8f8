#pragma once

#include <chrono>
#include <string>

namespace backend {
class Document;
}

// Whether the server a table is assigned to is up, as its servers/{id} record tells.
class TableHost {
 public:
  TableHost() = delete;

  // "no server" (none assigned), "no record" (the server never registered), or the server's
  // state: "up" (Active, and its lease is live), "lease ran out" (it says Active, but has not
  // renewed its lease: the process is gone or cut off), "starting", "stopped", "failed".
  static std::string State(const std::string& serverId, const backend::Document* server, std::chrono::system_clock::time_point now);
};
