/*
 * Multiplexes listeners over one channel by giving each a numeric id, which the service's messages
 * carry back. Add() opens the channel when needed, states the caller, registers the listener and
 * sends its request; Deliver() looks the id up and posts the snapshot to the main thread. The map
 * is shared with the connection's thread and guarded by mutex_, while channel_ and
 * sentAuthorization_ are used without a lock, so Add(), Remove() and Tick() must not overlap.
 * Failures end in Fail(), which completes a listener at most once.
 */
#include "backend/RemoteListeners.h"

#include "backend/WireFormat.h"

namespace backend {

namespace {
using Json = nlohmann::json;

std::optional<ChangeKind> ChangeKindNamed(const std::string& name) {
  if (name == "added") return ChangeKind::Added;
  if (name == "modified") return ChangeKind::Modified;
  if (name == "removed") return ChangeKind::Removed;
  return std::nullopt;
}

// One unreadable entry rejects the whole snapshot, so a listener is not handed a partial result.
// The contains() checks must precede the lookups, because operator[] on a const Json requires the
// key to exist.
Result<QueryResult> QueryResultFromJson(const Json& json) {
  const Error garbled = MakeError(ErrorCode::Internal, "a listener's snapshot is not readable");
  if (!json.is_object() || !json.contains("documents") || !json["documents"].is_array() || !json.contains("changes") ||
      !json["changes"].is_array()) {
    return garbled;
  }
  QueryResult result;
  for (const Json& entry : json["documents"]) {
    auto document = WireFormat::DocumentFromJson(entry);
    if (!document) return garbled;
    result.documents.push_back(std::move(document.value()));
  }
  for (const Json& entry : json["changes"]) {
    auto kind = WireFormat::Text(entry, "kind");
    if (!kind || !ChangeKindNamed(kind.value()) || !entry.contains("document")) return garbled;
    auto document = WireFormat::DocumentFromJson(entry["document"]);
    if (!document) return garbled;
    result.changes.push_back(Change{*ChangeKindNamed(kind.value()), std::move(document.value())});
  }
  return result;
}

}  // namespace

RemoteListeners::RemoteListeners(ServiceClient& client, std::chrono::milliseconds timeout, std::shared_ptr<engine::MainThreadQueue> mainThread)
    : client_(client), timeout_(timeout), mainThread_(std::move(mainThread)) {}

RemoteListeners::~RemoteListeners() {
  // The channel's callbacks capture this, and mutex_ and listeners_, declared after channel_, are
  // destroyed before it. Closing here happens while both still exist.
  if (channel_) channel_->Close();
}

bool RemoteListeners::empty() const {
  std::lock_guard lock(mutex_);
  return listeners_.empty();
}

void RemoteListeners::Add(std::shared_ptr<ListenerState> listener) {
  if (!listener->active) return;
  // A lost channel is dropped first, so that the next test opens a new one for this listener.
  if (channel_ != nullptr && channel_->lost()) channel_.reset();
  if (channel_ == nullptr) {
    auto channel = std::make_unique<ListenChannel>(
        client_.endpoint(), timeout_, [this](const std::string& text) { Deliver(text); },
        [this](const std::string& why) { FailAll(MakeError(ErrorCode::Unavailable, why).Message()); });
    if (auto opened = channel->Open(); !opened) return Fail(listener, opened.error().Message());
    // The channel is kept only once it has opened. The new connection has been told no caller yet,
    // hence the cleared authorization.
    channel_ = std::move(channel);
    sentAuthorization_.clear();
  }
  auto authorization = client_.Authorization();
  if (!authorization) return Fail(listener, authorization.error().Message());
  // A signed-out caller's authorization is empty and so equals the cleared sentAuthorization_; the
  // second test still sends it, so a new connection gets an auth message before its first listen.
  if (authorization.value() != sentAuthorization_ || sentAuthorization_.empty()) {
    channel_->Send(Json{{"op", "auth"}, {"authorization", authorization.value()}}.dump());
    sentAuthorization_ = authorization.value();
  }
  Json request{{"op", "listen"}};
  if (listener->query) {
    auto query = WireFormat::QueryToJson(*listener->query);
    if (!query) return Fail(listener, query.error().Message());
    request["query"] = std::move(query.value());
  } else {
    request["document"] = listener->document.ToString();
  }
  std::uint64_t id = 0;
  {
    // Registered before the request is sent, since the answer may arrive on the connection's
    // thread at once and Deliver() drops ids it doesn't know. Ids keep counting across
    // connections, so a late message can't reach a newer listener.
    std::lock_guard lock(mutex_);
    id = nextId_++;
    listeners_[id] = listener;
  }
  request["id"] = id;
  channel_->Send(request.dump());
}

void RemoteListeners::Remove(const std::shared_ptr<ListenerState>& listener) {
  std::optional<std::uint64_t> id;
  {
    std::lock_guard lock(mutex_);
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
      if (it->second == listener) {
        id = it->first;
        listeners_.erase(it);
        break;
      }
    }
  }
  // No id means the listener was already taken out by an error or a lost connection, so there is
  // nothing to stop.
  if (id && channel_ != nullptr) channel_->Send(Json{{"op", "stop"}, {"id", *id}}.dump());
}

void RemoteListeners::Tick() {
  if (channel_ == nullptr) return;
  if (channel_->lost()) {
    channel_.reset();
    return;
  }
  auto authorization = client_.Authorization();
  if (authorization && authorization.value() != sentAuthorization_) {
    channel_->Send(Json{{"op", "auth"}, {"authorization", authorization.value()}}.dump());
    sentAuthorization_ = authorization.value();
  }
}

void RemoteListeners::Deliver(const std::string& text) {
  auto json = WireFormat::Parse(text);
  // Non-negative JSON integers parse as unsigned, so an id of -1 or 1.5 is ignored here.
  if (!json || !json.value().is_object() || !json.value().contains("id") || !json.value()["id"].is_number_unsigned()) return;
  const Json& message = json.value();
  std::shared_ptr<ListenerState> listener;
  {
    std::lock_guard lock(mutex_);
    const auto found = listeners_.find(message["id"].get<std::uint64_t>());
    if (found == listeners_.end()) return;
    listener = found->second;
    // An error ends the listener, so its entry goes; the shared_ptr copied above keeps it alive
    // for Fail().
    if (message.contains("error")) listeners_.erase(found);
  }
  if (message.contains("error")) {
    return Fail(listener, WireFormat::ErrorFromJson(message, 500).Message());
  }
  if (message.contains("document")) {
    auto document = WireFormat::DocumentFromJson(message["document"]);
    if (!document) return;
    mainThread_->Post([listener, document = std::move(document.value())] {
      // Tested when the posted call runs, not when it is queued: a listener stopped in between
      // gets no further snapshot.
      if (listener->active) listener->onDocument(document);
    });
  } else if (message.contains("result")) {
    auto result = QueryResultFromJson(message["result"]);
    if (!result) return;
    mainThread_->Post([listener, result = std::move(result.value())] {
      if (listener->active) listener->onQuery(result);
    });
  }
}

void RemoteListeners::FailAll(const std::string& message) {
  std::map<std::uint64_t, std::shared_ptr<ListenerState>> lost;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the map under the lock, and the failures are then posted without holding
    // it.
    lost.swap(listeners_);
  }
  for (const auto& [id, listener] : lost) Fail(listener, message);
}

void RemoteListeners::Fail(const std::shared_ptr<ListenerState>& listener, const std::string& message) {
  mainThread_->Post([listener, message] {
    // exchange() lets just the first of several queued failures complete the listener.
    if (listener->active.exchange(false)) listener->finished.SetError(message);
  });
}

}  // namespace backend
