#pragma once

#include <cstdint>
#include <span>
#include <string>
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
// carrying whole messages. Nothing happens between polls: the frame loop calls Poll, which
// does the pending I/O without blocking and reports what happened.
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
