#pragma once

#include <memory>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ssl/context.hpp>

#include "net/tls/PollReadyHandlers.h"
#include "net/tls/TlsConnection.h"

namespace net {

// Client transports that share one I/O context and one TLS context. A client on its own holds
// three descriptors and a TLS context; a load driver with thousands of clients in one process
// shares them instead. Polling any client of the group runs the I/O of all of them; each client
// still reports only its own events.
class TlsClientGroup {
 public:
  enum class Polling {
    // A client's poll runs the group's I/O.
    ByEachClient,
    // The owner calls Poll once per loop; the clients' polls only take their own events (with
    // thousands of clients, each polling the group would cost a system call apiece).
    ByOwner,
  };

  explicit TlsClientGroup(Polling polling = Polling::ByEachClient);
  TlsClientGroup(const TlsClientGroup&) = delete;
  TlsClientGroup& operator=(const TlsClientGroup&) = delete;

  asio::io_context& io() { return io_; }
  asio::ssl::context& tls() { return *tls_; }
  TlsConnection::ReadBuffer& readBuffer() { return readBuffer_; }

  // Runs the handlers that are ready, without blocking (within the per-poll bound).
  void Poll() { PollReadyHandlers(io_); }
  Polling polling() const { return polling_; }

 private:
  Polling polling_;
  // Everything runs on the polling thread, so the context needs no locks.
  asio::io_context io_{ASIO_CONCURRENCY_HINT_UNSAFE};
  // Keeps poll from treating "no operation pending" as "stopped".
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::unique_ptr<asio::ssl::context> tls_;
  TlsConnection::ReadBuffer readBuffer_;
};

}  // namespace net
