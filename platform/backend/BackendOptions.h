#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "backend/Clock.h"
#include "engine/MainThreadQueue.h"

namespace backend {

// How a process reaches the backend service.
struct BackendOptions {
  // Client: documents are read and written as the signed-in user, under the access rules.
  // Service: as the service identity, which the rules let do everything (the table server and
  // the operator's tool), proven by a service credential.
  enum class Mode { Client, Service };

  std::string serviceUrl;          // "https://HOST:PORT"
  std::string certificateSha256;   // the service certificate's pinned fingerprint, or
  std::string caFile;              // a CA file that signed it for the host
  std::string credential;          // Service mode: "<id>.<secret>" (see ServiceCredential)
  std::string profileDirectory;    // where a client keeps its sign-in; empty: not kept
  Mode mode = Mode::Client;
  Clock clock = SystemClock();
  // Every call ends within this; a listener's connection is opened within it too.
  std::chrono::milliseconds callTimeout{10'000};
  // How often the listener connection's caller is kept current while listeners run.
  std::chrono::milliseconds pollInterval{50};
  // How many calls may be under way at once, each over a kept-alive connection of its own;
  // calls that touch the same documents keep their order whatever the number (CallScope).
  // A table server makes many independent calls (a setting of its own); a client few.
  int concurrentCalls = 1;
  // Where results are delivered; the running engine's main-thread queue when empty.
  std::shared_ptr<engine::MainThreadQueue> mainThread;
};

}  // namespace backend
