#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "backend/ListenChannel.h"
#include "backend/ListenerState.h"
#include "backend/ServiceClient.h"
#include "engine/MainThreadQueue.h"

namespace backend {

// The live listeners of one process, held by the service over one WebSocket connection. The
// listener calls add and stop them and keep the connection's caller current; snapshots and
// failures are posted to the main thread from the connection's thread. A lost connection ends every
// listener with its completion faulted ("Unavailable: ..."); the next listener opens a new one.
class RemoteListeners {
 public:
  RemoteListeners(ServiceClient& client, std::chrono::milliseconds timeout, std::shared_ptr<engine::MainThreadQueue> mainThread);
  ~RemoteListeners();

  // Listener calls only (CallScope::Listeners: one at a time).
  void Add(std::shared_ptr<ListenerState> listener);
  void Remove(const std::shared_ptr<ListenerState>& listener);
  // Tells the service who listens now (after a sign-in or sign-out, or a fresh token).
  void Tick();
  bool empty() const;

 private:
  void Deliver(const std::string& text);
  void FailAll(const std::string& message);
  void Fail(const std::shared_ptr<ListenerState>& listener, const std::string& message);

  ServiceClient& client_;
  std::chrono::milliseconds timeout_;
  std::shared_ptr<engine::MainThreadQueue> mainThread_;
  std::unique_ptr<ListenChannel> channel_;
  std::string sentAuthorization_;
  std::uint64_t nextId_ = 1;
  mutable std::mutex mutex_;  // the map below is read by the connection's thread
  std::map<std::uint64_t, std::shared_ptr<ListenerState>> listeners_;
};

}  // namespace backend
