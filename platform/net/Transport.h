#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace net {

// Identifies one connection of a server transport; never reused while the transport lives.
using TransportConnectionId = std::uint32_t;

// The largest message a transport carries; a peer that announces a larger one is dropped.
inline constexpr std::size_t kMaxMessageSize = 1 << 20;

// Something that happened on a transport since the last poll.
struct TransportEvent {
  enum class Kind { Connected, Data, Disconnected };
  Kind kind;
  TransportConnectionId connection = 0;  // always 0 on a client transport
  std::vector<std::uint8_t> data;        // one whole message, for Data
  std::string error;                     // why, for Disconnected (empty for an orderly close)
};

// The server side of a message transport: one reliable, ordered channel per connection,
// carrying whole messages. The frame loop calls Poll, which does the pending I/O without
// blocking and reports what happened; between two frames it may wait in WaitAndPoll, which
// reports what arrives as it arrives.
class ServerTransport {
 public:
  virtual ~ServerTransport() = default;

  // Starts listening; port 0 picks a free port (see port()). Returns false with a reason.
  virtual bool Start(const std::string& address, std::uint16_t port, std::string& error) = 0;
  // Closes every connection and stops listening; no Disconnected events follow.
  virtual void Stop() = 0;
  virtual bool active() const = 0;
  virtual std::uint16_t port() const = 0;

  // Queues one message; sending to a closed or unknown connection does nothing.
  virtual void Send(TransportConnectionId connection, std::span<const std::uint8_t> message) = 0;
  // Closes one connection; its Disconnected event is reported by a later poll.
  virtual void Disconnect(TransportConnectionId connection) = 0;
  virtual std::string RemoteAddress(TransportConnectionId connection) const = 0;

  // Does the pending I/O without blocking and appends what happened to `events`.
  virtual void Poll(std::vector<TransportEvent>& events) = 0;
  // Begins writing what was queued since the last poll, without blocking: the frame loop calls
  // it once a frame's messages are queued, so that they leave in that frame, not the next.
  virtual void Flush() = 0;
  // Between polls: waits until some I/O is ready or `deadline` has passed, does what is ready
  // as Poll does but within what is left of the read budgets the last Poll gave (a budget is
  // per Poll, not per call), and appends what happened. A transport that cannot wait for its
  // I/O only sleeps until the deadline.
  virtual void WaitAndPoll(std::chrono::steady_clock::time_point deadline, std::vector<TransportEvent>&) {
    std::this_thread::sleep_until(deadline);
  }
};

// The client side: one connection to one server.
class ClientTransport {
 public:
  virtual ~ClientTransport() = default;

  // Begins connecting; a later poll reports Connected or Disconnected (with the reason).
  virtual void Connect(const std::string& address, std::uint16_t port) = 0;
  // Closes the connection; no Disconnected event follows.
  virtual void Disconnect() = 0;
  virtual bool connected() const = 0;

  virtual void Send(std::span<const std::uint8_t> message) = 0;
  virtual void Poll(std::vector<TransportEvent>& events) = 0;
  // As the server transport's.
  virtual void Flush() = 0;
};

}  // namespace net
