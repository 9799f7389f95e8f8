#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include "backend/service/ServiceEngine.h"
#include "backend/service/ServiceRouter.h"
#include "backend/service/ServiceSettings.h"

namespace backend::service {

// A connection of the service as its owner sees it: told to end when the service stops.
class ServiceConnection {
 public:
  virtual ~ServiceConnection() = default;
  // io thread: close now when idle, or after the call in flight has been answered.
  virtual void Shutdown() = 0;
};

// What the connections of one service share. The io members are touched on the io thread
// only; the engine and router on the storage thread only (reached through `toStorage`).
struct ServiceContext {
  boost::asio::io_context& io;
  boost::asio::ssl::context& tls;
  const ServiceSettings& settings;
  ServiceEngine& engine;
  ServiceRouter& router;
  std::function<void(std::function<void()>)> toStorage;
  bool stopping = false;
  std::list<std::weak_ptr<ServiceConnection>> connections;
  // Open connections; shared with them, since the last of a connection may go on any thread
  // and after the context.
  std::shared_ptr<std::atomic<std::size_t>> connectionCount = std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace backend::service
