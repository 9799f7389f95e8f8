#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include "backend/ListenerState.h"
#include "backend/service/ServiceContext.h"

namespace backend::service {

// A caller's listener connection (WebSocket): {"op": "auth" | "listen" | "stop"} messages in,
// snapshots and failures out, as the message formats of ARCHITECTURE.md say. The listeners
// and the caller live on the storage thread and are judged there by the hub; the socket and
// its bounded outgoing queue on the io thread. A proof that expires without a new one turns
// the caller into nobody, which ends the listeners the rules then forbid.
class ListenSession : public ServiceConnection, public std::enable_shared_from_this<ListenSession> {
 public:
  using Socket = boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

  ListenSession(ServiceContext& context, boost::beast::ssl_stream<boost::beast::tcp_stream> stream, std::string peer);
  ~ListenSession() override;
  void Start(boost::beast::http::request<boost::beast::http::string_body> upgrade);
  void Shutdown() override;

 private:
  struct Listeners {  // storage thread only
    Caller caller;
    std::map<std::uint64_t, std::shared_ptr<ListenerState>> byId;
  };

  void ReadNext();
  void Handle(const std::string& text);
  void Authenticate(const std::string& authorization);
  void Listen(std::uint64_t id, const nlohmann::json& message);
  void StopListener(std::uint64_t id);
  void Send(std::string text);  // any thread
  void WriteNext();
  void End();
  void ExpireAt(std::int64_t expiresAt, std::uint64_t generation);

  ServiceContext& context_;
  std::shared_ptr<std::atomic<std::size_t>> count_ = context_.connectionCount;
  Socket socket_;
  std::string peer_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  std::size_t queuedBytes_ = 0;
  bool closing_ = false;
  boost::asio::steady_timer expiry_;
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
  std::uint64_t authGeneration_ = 0;  // storage thread
};

}  // namespace backend::service
