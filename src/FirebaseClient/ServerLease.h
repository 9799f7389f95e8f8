#pragma once

#include <chrono>

#include "FirebaseClient/FirebaseObjects.h"

// Whether a table server is live: its servers/{id} record names a holder of the id whose lease
// has not run out. Hosts compare the stored expiry with their own clock, so their clocks must
// agree to well within a lease. The lobby lists a table only while this holds for its server;
// seka-admin says "up" only then; a starting server claims the id only when it does not.
class ServerLease {
 public:
  ServerLease() = delete;

  static bool IsLive(const GameServerData& server, std::chrono::system_clock::time_point now) {
    return !server.LeaseHolder.empty() && server.LeaseExpiresAt > now;
  }
};
