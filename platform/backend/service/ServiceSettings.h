#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "backend/Clock.h"
#include "backend/CompositeIndex.h"
#include "backend/PasswordHasher.h"

namespace backend::service {

// What one caller may cost the service: every bound is per request or per connection.
struct ServiceLimits {
  std::size_t maxBodyBytes = 4 << 20;
  std::size_t maxHeaderBytes = 16 << 10;
  std::size_t maxMessageBytes = 1 << 20;     // one listener-connection message from a caller
  std::size_t maxQueryResults = 10'000;      // a query that would return more fails
  std::size_t maxWritesPerCommit = 500;
  std::size_t maxListenersPerConnection = 100;
  std::size_t maxConnections = 20'000;
  std::size_t maxQueuedBytesPerConnection = 16 << 20;  // a listener connection that stops reading is closed
  std::chrono::milliseconds idleTimeout{60'000};       // a kept-alive connection waiting for a request
  std::chrono::milliseconds headerTimeout{10'000};     // a request's header, once it has begun
  std::chrono::milliseconds bodyTimeout{30'000};       // and its body
  // Sign-in and registration attempts per window, per account (e-mail) and per address.
  int signInsPerAccount = 10;
  int signInsPerAddress = 60;
  std::chrono::seconds signInWindow{60};
};

// How seka-backend serves: where it listens, its certificate, its bounds and its clocks.
struct ServiceSettings {
  std::string listenAddress = "127.0.0.1";
  int port = 8443;  // 0: any free port
  // PEM files; generated (self-signed) and written there when both are missing. Both empty:
  // a pair made in memory at each start.
  std::string certificateFile;
  std::string privateKeyFile;
  ServiceLimits limits;
  PasswordHasher::Cost passwordCost = PasswordHasher::Cost::Interactive();
  Clock clock = SystemClock();
  // How often listeners look for writes made through another process sharing the storage.
  std::chrono::milliseconds pollInterval{5};
  // While its collection keeps changing, a query listener is evaluated (its whole result read
  // and sent) at most this often; the writes in between arrive together. Without it, every
  // write to a busy collection costs each of its listeners a full read at the next poll.
  std::chrono::milliseconds queryListenerInterval{250};
  // How long the service remembers a commit id it applied, so that a caller whose answer was
  // lost may send the commit again: far longer than a caller keeps trying.
  std::chrono::hours commitIdsKept{24 * 7};
  std::vector<CompositeIndex> compositeIndexes;
  // How long a stop waits for calls in flight.
  std::chrono::milliseconds stopTimeout{10'000};
  // Log one line per refused or failed call.
  bool logRefusals = true;
};

}  // namespace backend::service
