#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/Clock.h"
#include "backend/CompositeIndex.h"
#include "backend/PasswordHasher.h"
#include "backend/SqliteStorage.h"
#include "backend/Storage.h"
#include "engine/MainThreadQueue.h"

namespace backend {

// How a process opens the backend.
struct BackendOptions {
  // Client: documents are read and written as the signed-in user, under the access rules.
  // Service: as the service identity, which the rules let do everything (the table server and
  // the operator's tool open the store this way).
  enum class Mode { Client, Service };

  std::string storeFile;         // the SQLite file that every process of the machine shares
  std::string profileDirectory;  // where a client keeps its sign-in; empty: not kept
  Mode mode = Mode::Client;
  Clock clock = SystemClock();
  PasswordHasher::Cost passwordCost = PasswordHasher::Cost::Interactive();
  // How often the worker checks the store for other processes' writes while listeners run.
  std::chrono::milliseconds pollInterval{5};
  std::vector<CompositeIndex> compositeIndexes;  // declared (and filled) at start-up
  SqliteStorage::SyncPolicy sync = SqliteStorage::SyncPolicy::Normal;
  int busyTimeoutMs = 5000;
  // Replaces the SQLite file with another storage (a database server, or a test's wrapper).
  std::function<std::unique_ptr<Storage>()> storageFactory;
  // Where results are delivered; the running engine's main-thread queue when empty.
  std::shared_ptr<engine::MainThreadQueue> mainThread;
};

}  // namespace backend
