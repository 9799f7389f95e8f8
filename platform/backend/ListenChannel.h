#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "backend/Result.h"
#include "backend/ServiceEndpoint.h"

namespace backend {

// One WebSocket connection to the service's listener endpoint, read on a thread of its own.
// Messages arrive whole (text) through `onMessage` on that thread; when the connection ends
// for any reason but Close, `onLost` runs once there with why. Send may be called from any
// thread. Closing joins the thread.
class ListenChannel {
 public:
  using OnMessage = std::function<void(const std::string&)>;
  using OnLost = std::function<void(const std::string&)>;

  ListenChannel(ServiceEndpoint endpoint, std::chrono::milliseconds timeout, OnMessage onMessage, OnLost onLost);
  ~ListenChannel();
  ListenChannel(const ListenChannel&) = delete;
  ListenChannel& operator=(const ListenChannel&) = delete;

  // Connects within the timeout (blocking the caller), then starts reading.
  Result<void> Open();
  void Send(std::string text);
  bool lost() const { return lost_; }
  void Close();

 private:
  struct Connection;
  void ReadNext();
  void WriteNext();
  void Lose(const std::string& why);

  ServiceEndpoint endpoint_;
  std::chrono::milliseconds timeout_;
  OnMessage onMessage_;
  OnLost onLost_;
  std::unique_ptr<Connection> connection_;
  std::atomic<bool> lost_{false};
  std::thread thread_;
};

}  // namespace backend
