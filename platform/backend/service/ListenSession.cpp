/*
 * Serves one websocket over which a caller signs in and starts and stops listeners, and sends
 * their results back as JSON messages. Messages are read one at a time on the io thread and turned
 * into jobs for the storage thread. The socket, the outbox, the timer and `closing_` belong to the
 * io thread, while the listener map, its caller and `authGeneration_` belong to the storage
 * thread. Results cross back through Send, which posts to the io thread, and End takes the
 * listeners out of the hub when the connection fails or closes.
 */
#include "backend/service/ListenSession.h"

#include <boost/asio/post.hpp>

#include "backend/WireFormat.h"

namespace backend::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Json = nlohmann::json;

namespace {

const char* ChangeName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Added: return "added";
    case ChangeKind::Modified: return "modified";
    case ChangeKind::Removed: return "removed";
  }
  return "added";
}

// `id` names the listener the error belongs to; 0 marks a message that could not be tied to one,
// as listener ids start at 1.
std::string ErrorMessage(std::uint64_t id, const Error& error) {
  Json message = WireFormat::ErrorToJson(error);
  message["id"] = id;
  return message.dump();
}

}  // namespace

ListenSession::ListenSession(ServiceContext& context, beast::ssl_stream<beast::tcp_stream> stream, std::string peer)
    : context_(context), socket_(std::move(stream)), peer_(std::move(peer)), expiry_(context.io) {
  // Counts this session while the HttpSession that made it is still counted too, so the total does
  // not dip to zero during the handover.
  ++*count_;
}

ListenSession::~ListenSession() { --*count_; }

void ListenSession::Start(beast::http::request<beast::http::string_body> upgrade) {
  // Handshake and idle limits come from here, since the HTTP session switched the stream's own
  // deadline off before handing it over.
  socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  socket_.read_message_max(context_.settings.limits.maxMessageBytes);
  socket_.text(true);
  socket_.async_accept(upgrade, [self = shared_from_this()](boost::system::error_code error) {
    if (error) return self->End();
    self->ReadNext();
  });
}

void ListenSession::Shutdown() {
  if (closing_) return;
  // From here on Send drops its messages. The close makes the pending read fail, and End then
  // removes the listeners.
  closing_ = true;
  expiry_.cancel();
  socket_.async_close(websocket::close_code::going_away, [self = shared_from_this()](boost::system::error_code) {});
}

void ListenSession::ReadNext() {
  socket_.async_read(buffer_, [self = shared_from_this()](boost::system::error_code error, std::size_t) {
    if (error) return self->End();
    const std::string text = beast::buffers_to_string(self->buffer_.data());
    // The buffer is emptied before the next read, which would otherwise append its message to this
    // one.
    self->buffer_.consume(self->buffer_.size());
    self->Handle(text);
    self->ReadNext();
  });
}

// A refused message is answered with id 0 and leaves the connection open, since the caller of this
// method goes on reading. "auth" is handled before the id check because it concerns the whole
// connection and carries no id.
void ListenSession::Handle(const std::string& text) {
  auto parsed = WireFormat::Parse(text);
  const auto refuse = [&](const std::string& why) {
    const Error error = MakeError(ErrorCode::InvalidArgument, why);
    if (context_.settings.logRefusals) ServiceRouter::LogRefusal(peer_, "a listener message", error);
    Send(ErrorMessage(0, error));
  };
  if (!parsed || !parsed.value().is_object()) return refuse(parsed ? "a message must be an object" : parsed.error().detail);
  const Json& message = parsed.value();
  auto op = WireFormat::Text(message, "op");
  if (!op) return refuse(op.error().detail);
  if (op.value() == "auth") {
    auto authorization = WireFormat::Text(message, "authorization");
    if (!authorization) return refuse(authorization.error().detail);
    return Authenticate(authorization.value());
  }
  // Refuses a missing id, 0, -1, 1.5 and "7" in quotes alike; 0 is taken by errors without a
  // listener.
  if (!message.contains("id") || !message["id"].is_number_unsigned() || message["id"].get<std::uint64_t>() == 0) {
    return refuse("\"id\" must be a whole number above 0");
  }
  const std::uint64_t id = message["id"].get<std::uint64_t>();
  if (op.value() == "listen") return Listen(id, message);
  if (op.value() == "stop") return StopListener(id);
  refuse("unknown op \"" + op.value() + "\"");
}

// A failed sign-in makes the connection anonymous, even if an earlier one had succeeded. Listeners
// already running are moved to the new identity, and ones added later take it from
// `listeners.caller`.
void ListenSession::Authenticate(const std::string& authorization) {
  context_.toStorage([self = shared_from_this(), authorization] {
    ServiceContext& context = self->context_;
    auto caller = context.engine.Authenticate(authorization);
    if (!caller && context.settings.logRefusals) ServiceRouter::LogRefusal(self->peer_, "a listener sign-in", caller.error());
    Listeners& listeners = *self->listeners_;
    listeners.caller = caller ? caller.value() : Caller{Identity::Anonymous(), std::nullopt};
    // Makes the timers of earlier sign-ins void. If a first sign-in has generation 1 and a second
    // one makes it 2, the first one's expiry finds 1 against 2 and changes nothing. This also
    // covers a new caller without an expiry, for whom no timer is set.
    const std::uint64_t generation = ++self->authGeneration_;
    std::vector<std::shared_ptr<ListenerState>> all;
    for (const auto& [id, listener] : listeners.byId) all.push_back(listener);
    context.engine.hub().Reidentify(all, listeners.caller.identity);
    if (listeners.caller.expiresAt) {
      const std::int64_t expiresAt = *listeners.caller.expiresAt;
      // The timer is used on the io thread, so setting it is posted there.
      asio::post(context.io, [self, expiresAt, generation] { self->ExpireAt(expiresAt, generation); });
    }
  });
}

void ListenSession::ExpireAt(std::int64_t expiresAt, std::uint64_t generation) {
  if (closing_) return;
  // The service's clock may be a test's; the wait is what is left by it.
  const std::int64_t left = std::max<std::int64_t>(0, expiresAt - context_.engine.NowSeconds());
  // Setting a new time cancels the wait before it, whose handler then returns on its error. With
  // an expiry of 1000 and a clock at 940 the wait is 60 s; at 1010 it is 0 and the caller expires
  // at once.
  expiry_.expires_after(std::chrono::seconds(left));
  // The wait holds the session, so Shutdown and End cancel the timer; otherwise a closed
  // connection would stay counted until its token expired.
  expiry_.async_wait([self = shared_from_this(), generation](boost::system::error_code error) {
    if (error) return;
    self->context_.toStorage([self, generation] {
      // Checked on the storage thread, as a new sign-in may have been handled after the timer
      // fired but before this job ran.
      if (generation != self->authGeneration_) return;
      Listeners& listeners = *self->listeners_;
      listeners.caller = Caller{Identity::Anonymous(), std::nullopt};
      std::vector<std::shared_ptr<ListenerState>> all;
      for (const auto& [id, listener] : listeners.byId) all.push_back(listener);
      self->context_.engine.hub().Reidentify(all, listeners.caller.identity);
    });
  });
}

// The query or path is checked on the io thread, and the finished listener is then handed to the
// storage thread, where the id and the limit are checked against the map. A message with both
// "query" and "document" is taken as a query.
void ListenSession::Listen(std::uint64_t id, const Json& message) {
  auto listener = std::make_shared<ListenerState>();
  if (message.contains("query")) {
    auto query = WireFormat::QueryFromJson(message["query"]);
    if (!query) return Send(ErrorMessage(id, query.error()));
    listener->query = query.value();
  } else {
    auto path = WireFormat::PathFromJson(message, "document");
    if (!path) return Send(ErrorMessage(id, path.error()));
    if (!path.value().isDocument()) return Send(ErrorMessage(id, MakeError(ErrorCode::InvalidArgument, "not a document path")));
    listener->document = path.value();
  }
  // The session holds its listeners through the map, so a shared pointer in their callbacks would
  // be a cycle that keeps both alive.
  const std::weak_ptr<ListenSession> weak = weak_from_this();
  listener->onDocument = [weak, id](const Document& document) {
    auto self = weak.lock();
    if (self == nullptr) return;
    // A missing document is sent too, with no fields given to the conversion, so the caller learns
    // that it does not exist.
    auto json = WireFormat::DocumentToJson(document.path(), document.exists() ? &document.fields() : nullptr);
    if (json) self->Send(Json{{"id", id}, {"document", std::move(json.value())}}.dump());
  };
  listener->onQuery = [weak, id](const QueryResult& result) {
    auto self = weak.lock();
    if (self == nullptr) return;
    Json documents = Json::array(), changes = Json::array();
    // A document that cannot be turned into JSON is left out, and the rest of the result is still
    // sent.
    for (const Document& document : result.documents) {
      auto json = WireFormat::DocumentToJson(document.path(), &document.fields());
      if (json) documents.push_back(std::move(json.value()));
    }
    for (const Change& change : result.changes) {
      auto json = WireFormat::DocumentToJson(change.document.path(), &change.document.fields());
      if (json) changes.push_back(Json{{"kind", ChangeName(change.kind)}, {"document", std::move(json.value())}});
    }
    self->Send(Json{{"id", id}, {"result", {{"documents", std::move(documents)}, {"changes", std::move(changes)}}}}.dump());
  };
  listener->onFailed = [weak, id](const std::string& message) {
    if (auto self = weak.lock()) self->Send(ErrorMessage(id, WireFormat::ErrorFromMessage(message)));
  };
  context_.toStorage([self = shared_from_this(), id, listener] {
    Listeners& listeners = *self->listeners_;
    const auto limit = self->context_.settings.limits.maxListenersPerConnection;
    if (listeners.byId.count(id) != 0) return self->Send(ErrorMessage(id, MakeError(ErrorCode::AlreadyExists, "a listener has this id")));
    // With a limit of 100 the 101st listener is refused; stopping one frees its place.
    if (listeners.byId.size() >= limit) {
      const Error error = MakeError(ErrorCode::InvalidArgument, "a connection may hold at most " + std::to_string(limit) + " listeners");
      if (self->context_.settings.logRefusals) ServiceRouter::LogRefusal(self->peer_, "a listener", error);
      return self->Send(ErrorMessage(id, error));
    }
    // Taken when the job runs rather than when the message was read, so a sign-in handled in
    // between counts.
    listener->caller = listeners.caller.identity;
    listeners.byId[id] = listener;
    self->context_.engine.hub().Add(listener);
  });
}

void ListenSession::StopListener(std::uint64_t id) {
  context_.toStorage([self = shared_from_this(), id] {
    Listeners& listeners = *self->listeners_;
    const auto found = listeners.byId.find(id);
    // An unknown id is ignored, so stopping a listener twice does no harm.
    if (found == listeners.byId.end()) return;
    found->second->active = false;
    self->context_.engine.hub().Remove(found->second);
    listeners.byId.erase(found);
  });
}

// Can be called from either thread, as the work is posted to the io thread. Bytes count from
// queueing until their write ends: with a limit of 1000 and 900 waiting, a message of 200 makes
// 1100 and cuts the connection instead of being queued.
void ListenSession::Send(std::string text) {
  asio::post(context_.io, [self = shared_from_this(), text = std::move(text)]() mutable {
    if (self->closing_) return;
    self->queuedBytes_ += text.size();
    if (self->queuedBytes_ > self->context_.settings.limits.maxQueuedBytesPerConnection) {
      // A caller that stops reading costs nothing beyond its own connection.
      beast::get_lowest_layer(self->socket_).close();
      return;
    }
    self->outbox_.push_back(std::move(text));
    // A websocket allows one write at a time. A write is started only for the first message in the
    // outbox; later ones are picked up when the write before them ends.
    if (self->outbox_.size() == 1) self->WriteNext();
  });
}

void ListenSession::WriteNext() {
  // The buffer points into the front message, which therefore stays in the outbox until the write
  // is done.
  socket_.async_write(asio::buffer(outbox_.front()), [self = shared_from_this()](boost::system::error_code error, std::size_t) {
    if (error) return self->End();
    self->queuedBytes_ -= self->outbox_.front().size();
    self->outbox_.pop_front();
    if (!self->outbox_.empty()) self->WriteNext();
  });
}

// May run twice, for a failed write and then for the failed read; the second time the map is
// normally empty and nothing is left to remove. The posted job holds the session, so it is still
// counted until its listeners have left the hub.
void ListenSession::End() {
  closing_ = true;
  expiry_.cancel();
  context_.toStorage([self = shared_from_this()] {
    for (const auto& [id, listener] : self->listeners_->byId) {
      listener->active = false;
      self->context_.engine.hub().Remove(listener);
    }
    self->listeners_->byId.clear();
  });
}

}  // namespace backend::service
