/*
 * Runs one TLS WebSocket client connection. Open connects and shakes hands on the caller's thread,
 * then starts a thread that runs the io_context and with it each later read, write and close. Send
 * and Close only post work there, so once that thread runs, the buffer, the outbox and the closing
 * flag are touched by it alone. A failed read or write ends in Lose, which reports at most once.
 */
#include "backend/ListenChannel.h"

#include <deque>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "backend/ServiceTls.h"

namespace backend {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {
constexpr std::size_t kMaxMessageBytes = 64 << 20;
}

// Declaration order matters: members are destroyed in reverse, so the socket goes before the TLS
// context and the io_context it refers to.
struct ListenChannel::Connection {
  asio::io_context io;
  std::unique_ptr<asio::ssl::context> tls;
  std::unique_ptr<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> socket;
  beast::flat_buffer buffer;
  std::deque<std::string> outbox;
  bool closing = false;
  // Keeps run() from returning while no operation is pending; Lose and Close drop it so that the
  // thread can end.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
};

ListenChannel::ListenChannel(ServiceEndpoint endpoint, std::chrono::milliseconds timeout, OnMessage onMessage, OnLost onLost)
    : endpoint_(std::move(endpoint)), timeout_(timeout), onMessage_(std::move(onMessage)), onLost_(std::move(onLost)),
      connection_(std::make_unique<Connection>()) {}

ListenChannel::~ListenChannel() { Close(); }

Result<void> ListenChannel::Open() {
  Connection& c = *connection_;
  auto tls = ServiceTls::ClientContext(endpoint_);
  if (!tls) return tls.error();
  c.tls = std::move(tls.value());
  c.socket = std::make_unique<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>(c.io, *c.tls);
  auto& tcp = beast::get_lowest_layer(*c.socket);
  if (auto connected = ServiceTls::Connect(c.io, c.socket->next_layer(), endpoint_, std::chrono::steady_clock::now() + timeout_); !connected) {
    return connected;
  }
  const auto run = [&] {
    // A context whose run() ran out of work counts as stopped, and another run() would return at
    // once without this.
    c.io.restart();
    c.io.run();
  };
  boost::system::error_code error;
  tcp.expires_after(timeout_);
  c.socket->async_handshake(endpoint_.host, "/v1/listen", [&](boost::system::error_code e) { error = e; });
  run();
  if (error) return MakeError(ErrorCode::Unavailable, "the backend refused the listener connection: " + error.message());
  tcp.expires_never();
  c.socket->set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
  c.socket->read_message_max(kMaxMessageBytes);
  c.socket->text(true);
  c.io.restart();
  c.work.emplace(c.io.get_executor());
  // Queued before the thread exists, so this first read is set up without racing its handlers.
  ReadNext();
  thread_ = std::thread([this] { connection_->io.run(); });
  return {};
}

void ListenChannel::ReadNext() {
  Connection& c = *connection_;
  c.socket->async_read(c.buffer, [this](boost::system::error_code error, std::size_t) {
    Connection& c = *connection_;
    if (error) return Lose(c.closing ? std::string() : "the connection to the backend was lost: " + error.message());
    const std::string text = beast::buffers_to_string(c.buffer.data());
    // The read appends to the buffer, so a message left here would become the front of the next
    // one.
    c.buffer.consume(c.buffer.size());
    onMessage_(text);
    ReadNext();
  });
}

void ListenChannel::Send(std::string text) {
  if (lost_ || connection_->socket == nullptr) return;
  asio::post(connection_->io, [this, text = std::move(text)]() mutable {
    Connection& c = *connection_;
    if (c.closing || lost_) return;
    c.outbox.push_back(std::move(text));
    // A stream takes one write at a time. With two quick Sends the first makes the size 1 and
    // starts writing; the second makes it 2 and waits for WriteNext's handler, which pops the sent
    // text only once it is written.
    if (c.outbox.size() == 1) WriteNext();
  });
}

void ListenChannel::WriteNext() {
  Connection& c = *connection_;
  c.socket->async_write(asio::buffer(c.outbox.front()), [this](boost::system::error_code error, std::size_t) {
    Connection& c = *connection_;
    if (error) return Lose(c.closing ? std::string() : "the connection to the backend was lost: " + error.message());
    c.outbox.pop_front();
    if (!c.outbox.empty()) WriteNext();
  });
}

void ListenChannel::Lose(const std::string& why) {
  // A pending read and a pending write can both fail; the exchange lets only the first go on.
  if (lost_.exchange(true)) return;
  connection_->work.reset();
  if (!why.empty()) onLost_(why);
}

void ListenChannel::Close() {
  if (!thread_.joinable()) return;
  asio::post(connection_->io, [this] {
    Connection& c = *connection_;
    // Set before the close starts, so that the read it ends gives Lose an empty reason and onLost
    // stays silent.
    c.closing = true;
    c.work.reset();
    if (!lost_) {
      beast::get_lowest_layer(*c.socket).expires_after(std::chrono::seconds(2));
      c.socket->async_close(websocket::close_code::normal, [](boost::system::error_code) {});
    }
  });
  thread_.join();
}

}  // namespace backend
