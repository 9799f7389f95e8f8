/*
 * Runs the server side of the protocol: transport events become connections and dispatched
 * messages, and spawned objects are shown to, updated for and hidden from the connections that
 * should see them. The interest index records who owns and observes what, while connections_ and
 * spawned_ list what exists. A connection is first accepted, then made ready, and objects are
 * shown to it from then on. Changes mark an object dirty, and a later sweep packs them into delta
 * messages. Callbacks can close connections or destroy objects midway, so many loops walk copies
 * and state is tested again after a callback.
 */
#include "net/NetworkServer.h"

#include <algorithm>
#include <string>

#include "engine/Log.h"
#include "engine/Time.h"
#include "net/Authenticator.h"
#include "net/NetworkedComponent.h"
#include "net/NetworkClient.h"
#include "net/NetworkObject.h"
#include "net/detail/ObjectStateCodec.h"

namespace net {

namespace {

std::string Describe(const ClientConnection& connection) { return "Connection " + std::to_string(connection.connectionId()); }
// For the lines of the limits, which an operator may want to trace to a peer.
std::string DescribeWithAddress(const ClientConnection& connection) { return Describe(connection) + " from " + connection.address(); }

// Drops the connections of `queue` (in the order they entered it, which is deadline order) that
// are still `waiting` `timeout` seconds after `since`.
template <class Waiting>
void DropOverdue(std::deque<std::weak_ptr<ClientConnection>>& queue, double timeout, double now, double (*since)(const ClientConnection&),
                 Waiting waiting, const std::string& what) {
  // A timeout of zero or less switches the limit off. The queue is still emptied, since new
  // connections keep being added to it.
  if (timeout <= 0) {
    queue.clear();
    return;
  }
  // The front entry has the earliest deadline, so the first connection that is still waiting
  // within its time ends the sweep. Entries that are gone or no longer waiting are discarded on
  // the way. With a timeout of 10, a connection counted from second 5 stays at second 15 and is
  // dropped after it.
  while (!queue.empty()) {
    const std::shared_ptr<ClientConnection> oldest = queue.front().lock();
    if (oldest && oldest->isConnected() && waiting(*oldest)) {
      if (now - since(*oldest) <= timeout) return;
      // The entry leaves the queue before the disconnect, so the loop advances whatever the
      // disconnect sets off, and `oldest` keeps the connection alive until it is done.
      queue.pop_front();
      engine::Log::Warning(DescribeWithAddress(*oldest) + " " + what + " within " + std::to_string(static_cast<long long>(timeout)) +
                           " s; disconnecting");
      oldest->Disconnect();
    } else {
      queue.pop_front();
    }
  }
}

void LogUnwritableField(const NetworkObject& identity, const ObjectStateCodec::UnwritableField& field, WriteError error,
                        const std::string& consequence) {
  engine::Log::Error("Object " + std::to_string(identity.netId()) + " ('" + identity.name() + "'): field " + std::to_string(field.bit) +
                     " of class object " + std::to_string(field.classObject) + " cannot be written (" + WriteErrorName(error) +
                     "); " + consequence);
}

}  // namespace

NetworkServer::NetworkServer(std::unique_ptr<ServerTransport> transport)
    : transport_(std::move(transport)), clock_([] { return engine::Time::unscaledTime(); }) {
  RegisterProtocolHandlers();
}

NetworkServer::~NetworkServer() {
  // No callbacks into an owner that is being torn down.
  callbacks = ServerCallbacks{};
  // Has to run while the members still exist, because destroying the spawned objects comes back
  // through OnIdentityDestroyed, which uses spawned_ and the interest index. With the callbacks
  // cleared, a Close during it takes the default branch and destroys what the connection owns.
  Shutdown();
  if (authenticator_) authenticator_->server_ = nullptr;
  if (active_ == this) active_ = nullptr;
}

bool NetworkServer::Listen(const std::string& address, std::uint16_t port, std::string& error) {
  if (listening_) {
    error = "the server is already listening";
    return false;
  }
  // listening_ is set once the transport has started and before the authenticator hears of it, so
  // SendBytes already works inside OnStartServer. When the transport fails, the server stays as it
  // was and can be asked to listen again.
  if (!transport_->Start(address, port, error)) return false;
  listening_ = true;
  if (authenticator_) authenticator_->OnStartServer();
  return true;
}

// A repeated call returns at once when nothing is left to stop. Connections go first, then
// objects, then the transport. listening_ stays true until the objects are gone, because SendBytes
// refuses to send without it.
void NetworkServer::Shutdown() {
  if (!listening_ && connections_.empty() && spawned_.empty()) return;
  DisconnectAll();
  // Copied because destroying an object erases it from spawned_ through OnIdentityDestroyed. The
  // server_ test below skips an object that an earlier destruction in this loop has already taken
  // out.
  std::vector<NetworkObject*> objects;
  for (const auto& [netId, identity] : spawned_) objects.push_back(identity);
  for (NetworkObject* identity : objects) {
    if (identity->server_ != this) continue;
    if (identity->IsAlive()) {
      engine::Destroy(identity->gameObject());
    } else {
      // An object that is no longer alive but still listed gets the bookkeeping directly, so it
      // leaves spawned_ and the interest index as well.
      OnIdentityDestroyed(*identity);
    }
  }
  const bool wasListening = listening_;
  listening_ = false;
  transport_->Stop();
  if (wasListening && authenticator_) authenticator_->OnStopServer();
}

// The old authenticator is unlinked before the new one is linked. In the other order, setting the
// same one again would leave it without a server.
void NetworkServer::SetAuthenticator(Authenticator* authenticator) {
  if (authenticator_) authenticator_->server_ = nullptr;
  authenticator_ = authenticator;
  if (authenticator != nullptr) authenticator->server_ = this;
}

// The copy lets a caller disconnect connections while walking them, although Close erases from
// connections_. Its shared pointers also keep them alive during the walk.
std::vector<std::pair<TransportConnectionId, std::shared_ptr<ClientConnection>>> NetworkServer::ConnectionsSnapshot() const {
  return {connections_.begin(), connections_.end()};
}

std::shared_ptr<ClientConnection> NetworkServer::FindConnection(TransportConnectionId id) const {
  const auto it = connections_.find(id);
  return it == connections_.end() ? nullptr : it->second;
}

void NetworkServer::RegisterProtocolHandlers() {
  handlers_.Register<ReadyMessage>(
      [this](ClientConnection& connection, const ReadyMessage&) {
        // Recorded before the callback and apart from isReady(): the ready deadline measures
        // whether the client sent its message, so an onReady that postpones SetClientReady does
        // not get the client dropped.
        connection.sentReady_ = true;
        if (callbacks.onReady) {
          callbacks.onReady(connection);
        } else {
          SetClientReady(connection);
        }
      },
      true);
  handlers_.Register<AddPlayerMessage>(
      [this](ClientConnection& connection, const AddPlayerMessage&) {
        if (callbacks.onAddPlayer) {
          callbacks.onAddPlayer(connection);
        } else {
          Refuse(connection, Describe(connection) + " asked for a player object; players are created by the server only");
        }
      },
      true);
  handlers_.Register<CommandMessage>([this](ClientConnection& connection, const CommandMessage& message) { OnCommand(connection, message); }, true);
  // Registered as allowed before authentication so that an early ping is ignored here. If it
  // needed authentication, OnTransportData would treat it as bad data and disconnect the peer.
  handlers_.Register<PingMessage>(
      [this](ClientConnection& connection, const PingMessage& message) {
        // Before authentication only the handshake is answered: a peer cannot make the server
        // write for it before it has proved who it is.
        if (connection.isAuthenticated()) connection.Send(PongMessage{message.clientTime, time()});
      },
      false);
}

// Frame loop -------------------------------------------------------------------------------

void NetworkServer::Poll() {
  events_.clear();
  transport_->Poll(events_);
  // Stopped: the transport still finishes its orderly closes; what it reports is over.
  if (!listening_) return;
  HandleEvents();
  // Checked after the events, so an authentication or Ready that arrived in this very poll counts
  // before its sender is judged overdue.
  DropOverdueConnections();
}

// Sends changed state straight after the messages that may have caused it instead of leaving it
// for the next frame. The authentication and ready deadlines are not looked at here; Poll does
// that. A wait that brought no events goes back to the loop condition, which ends at the deadline.
void NetworkServer::ServeUntil(std::chrono::steady_clock::time_point deadline) {
  while (listening_ && std::chrono::steady_clock::now() < deadline) {
    events_.clear();
    transport_->WaitAndPoll(deadline, events_);
    if (!listening_ || events_.empty()) continue;
    HandleEvents();
    SendDirtyState();
  }
}

void NetworkServer::HandleEvents() {
  // The events are moved out first, so code reached from a handler may clear or refill events_
  // without breaking this loop.
  std::vector<TransportEvent> events = std::move(events_);
  events_.clear();
  for (TransportEvent& event : events) {
    // A handler may have stopped the server; the rest of the batch then no longer matters.
    if (!listening_) break;
    switch (event.kind) {
      case TransportEvent::Kind::Connected:
        OnTransportConnected(event.connection);
        break;
      case TransportEvent::Kind::Data:
        OnTransportData(event.connection, event.data);
        break;
      case TransportEvent::Kind::Disconnected:
        // A connection that was already closed on this side is not found, and its late event is
        // ignored. Passing true tells Close that the transport needs no disconnect request.
        if (const auto connection = FindConnection(event.connection)) Close(*connection, event.error, true);
        break;
    }
  }
  // Handed back, so that the next poll reuses its storage.
  events.clear();
  events_ = std::move(events);
  // Messages from the host client take the same path as remote ones, after the transport's. Each
  // is removed before it is handled, because handling it may append further messages or, by
  // closing the host connection, clear the inbox. Messages appended meanwhile are handled in this
  // same call.
  while (listening_ && !hostInbox_.empty()) {
    const std::vector<std::uint8_t> message = std::move(hostInbox_.front());
    hostInbox_.pop_front();
    OnTransportData(kHostConnectionId, message);
  }
}

// SendDelta's result goes back to the sweep: true means that a changed class object still waits
// for its syncInterval.
void NetworkServer::SendDirtyState() {
  if (!listening_) return;
  const double now = time();
  interest_.SweepDirty([this, now](NetworkObject& identity, const InterestIndex::Audience& audience) {
    return SendDelta(identity, audience, now, false);
  });
  transport_->Flush();
}

// Covers the dirty objects in general, not just the one about to make a call, and force ignores
// their sync intervals. Nothing is left waiting, hence the false. The transport is not flushed
// here; what matters is that these messages are queued ahead of the one that follows.
void NetworkServer::FlushDirtyState() {
  const double now = time();
  interest_.SweepDirty([this, now](NetworkObject& identity, const InterestIndex::Audience& audience) {
    SendDelta(identity, audience, now, true);
    return false;
  });
}

void NetworkServer::OnTransportConnected(TransportConnectionId id) {
  if (connections_.contains(id)) return;
  auto connection = std::make_shared<ClientConnection>(*this, id, transport_->RemoteAddress(id), time());
  // Stored before the authenticator or Accept runs, so that code they call can already find the
  // connection by its id. Without an authenticator the queue entry is stale at once, and the next
  // deadline sweep discards it.
  connections_[id] = connection;
  awaitingAuthentication_.push_back(connection);
  if (authenticator_) {
    authenticator_->OnServerAuthenticate(*connection);
  } else {
    Accept(*connection);
  }
}

void NetworkServer::OnTransportData(TransportConnectionId id, std::span<const std::uint8_t> data) {
  const auto connection = FindConnection(id);
  // Data can still follow in the same batch after its connection was dropped; it is ignored here.
  // The shared pointer keeps the connection alive if the handler closes it.
  if (!connection || !connection->connected_) return;
  NetworkReader reader(data, this);
  using Result = MessageHandlers<ClientConnection>::Result;
  switch (handlers_.Dispatch(*connection, connection->isAuthenticated(), reader)) {
    case Result::Handled:
      break;
    case Result::UnknownId:
      DropAfterBadData(*connection, "unknown message id");
      break;
    case Result::Unauthenticated:
      DropAfterBadData(*connection, "a message that needs authentication before authenticating");
      break;
    case Result::ReadFailed:
      DropAfterBadData(*connection, ReadErrorName(reader.error()));
      break;
  }
}

void NetworkServer::DropAfterBadData(ClientConnection& connection, const char* why) {
  engine::Log::Warning(Describe(connection) + " sent data that was refused (" + why + "); disconnecting");
  connection.Disconnect();
}

// The two deadlines follow one another: the first counts from the connect, the second from Accept,
// which is also where a connection enters the second queue.
void NetworkServer::DropOverdueConnections() {
  const double now = time();
  DropOverdue(
      awaitingAuthentication_, authenticationTimeout, now, [](const ClientConnection& c) { return c.connectedAt(); },
      [](const ClientConnection& c) { return !c.isAuthenticated(); }, "did not authenticate");
  DropOverdue(
      awaitingReady_, readyTimeout, now, [](const ClientConnection& c) { return c.authenticatedAt_; },
      [](const ClientConnection& c) { return c.isAuthenticated() && !c.sentReady_; }, "authenticated but did not send Ready");
}

// The milder answer to an unwanted message, for cases an ordinary client can run into, such as a
// command that crosses with the object's destruction. The connection's limiter counts and logs it,
// and the connection is closed just on a Drop verdict. DropAfterBadData closes at once.
void NetworkServer::Refuse(ClientConnection& connection, const std::string& line, engine::LogLevel level) {
  if (connection.refusals_.Refuse(DescribeWithAddress(connection), line, level, time(), refusalLimits) == RefusalLimiter::Verdict::Drop) {
    connection.Disconnect();
  }
}

// Connections ------------------------------------------------------------------------------

void NetworkServer::Accept(ClientConnection& connection) {
  // Accepting twice has no second effect, so onConnected runs once for a connection.
  if (!connection.connected_ || connection.isAuthenticated()) return;
  connection.SetAuthenticated(true);
  connection.authenticatedAt_ = time();
  // The time is set right before the push, which keeps the queue in deadline order. A host
  // connection gets no Ready deadline.
  if (!connection.host_) awaitingReady_.push_back(connection.shared_from_this());
  if (callbacks.onConnected) callbacks.onConnected(connection);
}

void NetworkServer::Reject(ClientConnection& connection) {
  connection.SetAuthenticated(false);
  connection.Disconnect();
}

// A host connection has no transport behind it, so its bytes are handed directly to the client in
// this process. True means that the connection was open for sending, not that the message has
// arrived.
bool NetworkServer::SendBytes(ClientConnection& connection, std::span<const std::uint8_t> message) {
  if (!connection.connected_ || !listening_) return false;
  if (connection.host_) {
    if (hostClient_ != nullptr) hostClient_->ReceiveFromServer(message);
  } else {
    transport_->Send(connection.connectionId(), message);
  }
  return true;
}

bool NetworkServer::AttachHostClient(NetworkClient& client) {
  if (!listening_ || hostClient_ != nullptr || connections_.contains(kHostConnectionId)) return false;
  // Set before Accept, because onConnected may already send to the new connection and SendBytes
  // needs the client for that. The host goes straight to Accept without passing the authenticator.
  hostClient_ = &client;
  auto connection = std::make_shared<ClientConnection>(*this, kHostConnectionId, "host", time());
  connection->host_ = true;
  connections_[kHostConnectionId] = connection;
  Accept(*connection);
  return true;
}

void NetworkServer::DetachHostClient() {
  // Cleared before the disconnect, so Close finds no client to call OnHostClosed on: the one
  // detaching does not need to be told.
  hostClient_ = nullptr;
  hostInbox_.clear();
  if (const auto connection = FindConnection(kHostConnectionId)) connection->Disconnect();
}

void NetworkServer::DisconnectAll() {
  for (const auto& [id, connection] : ConnectionsSnapshot()) connection->Disconnect();
}

// connected_ is cleared before anything else happens, so a nested Close returns at once and
// SendBytes refuses to write to this connection while the callbacks run.
void NetworkServer::Close(ClientConnection& connection, const std::string& error, bool fromTransport) {
  if (!connection.connected_) return;
  // Erasing from connections_ may release the last other reference, and the connection is still
  // used down to the end of this method.
  const std::shared_ptr<ClientConnection> keep = connection.shared_from_this();
  connection.connected_ = false;
  connection.refusals_.Flush(DescribeWithAddress(connection));
  if (!fromTransport && !connection.host_) transport_->Disconnect(connection.connectionId());
  connections_.erase(connection.connectionId());
  connection.SetReady(false);
  // Observing ends before the callbacks, so objects destroyed in them send nothing here. Ownership
  // lasts until ForgetConnection below, because onDisconnected and DestroyPlayerForConnection
  // still need to find what the connection owns.
  interest_.DetachConnection(connection);

  if (!error.empty() && callbacks.onTransportError) callbacks.onTransportError(connection, error);
  if (callbacks.onDisconnected) {
    callbacks.onDisconnected(connection);
  } else {
    DestroyPlayerForConnection(connection);
  }
  // What the connection still owns stays, ownerless.
  interest_.ForgetConnection(connection);
  connection.identity_ = nullptr;
  connection.server_ = nullptr;
  if (connection.host_) {
    hostInbox_.clear();
    // The client is unhooked before it is told, so a call back into DetachHostClient from
    // OnHostClosed finds no host left to close.
    if (NetworkClient* client = std::exchange(hostClient_, nullptr)) client->OnHostClosed();
  }
}

// Ready comes first because ShouldObserve refuses a connection that is not ready. The connection
// must also be in its match group before the rebuild, so that changes to objects of that match
// reach it from now on.
void NetworkServer::SetClientReady(ClientConnection& connection) {
  if (!connection.connected_ || connection.isReady()) return;
  connection.SetReady(true);
  interest_.AddConnection(connection, MatchOf(connection));
  RebuildForConnection(connection);
}

// The single NotReadyMessage is sent instead of an ObjectHideMessage per object. Detaching ends
// the observing but not the ownership, so a later SetClientReady can show the owned objects again.
void NetworkServer::SetClientNotReady(ClientConnection& connection) {
  if (!connection.isReady()) return;
  connection.Send(NotReadyMessage{});
  connection.SetReady(false);
  interest_.DetachConnection(connection);
}

// Objects ----------------------------------------------------------------------------------

bool NetworkServer::Spawn(engine::GameObject& object, ClientConnection* owner) {
  NetworkObject* identity = object.GetComponent<NetworkObject>();
  if (identity == nullptr) {
    engine::Log::Error("Object " + object.name() + " cannot be spawned: it has no NetworkObject");
    return false;
  }
  // Spawning an object twice on this server counts as success, but the owner argument is then
  // ignored.
  if (identity->server_ == this) return true;
  if (!listening_) {
    engine::Log::Warning("Object " + object.name() + " cannot be spawned: the server is not active");
    return false;
  }
  if (identity->server_ != nullptr || identity->client_ != nullptr) {
    engine::Log::Error("Object " + object.name() + " cannot be spawned: it is networked already");
    return false;
  }
  if (identity->assetId() == 0) {
    engine::Log::Error("Object " + object.name() + " cannot be spawned: it has no asset id");
    return false;
  }
  if (!identity->CollectBehaviours()) return false;

  identity->server_ = this;
  identity->netId_ = nextNetId_++;
  spawned_[identity->netId_] = identity;
  identity->interestKey_ = interest_.AddObject(*identity, identity->matchId_);
  const double now = time();
  // A spawn message carries the current values, so changes made before this point need no delta.
  // The sync intervals start counting now.
  for (NetworkedComponent* behaviour : identity->behaviours_) {
    behaviour->ClearAllDirtyBits();
    behaviour->lastSyncTime_ = now;
  }
  // The owner is known before the start callbacks run, while observers are built after them, so
  // values set in OnStartServer are already part of the first spawn message.
  if (owner != nullptr && owner->connected_) interest_.SetOwner(*identity, owner);
  identity->InvokeStartServer();
  if (identity->server_ != this) return false;  // destroyed by its own start
  // True when GivePlayerObject is spawning the connection's player. The player's match decides
  // what its connection sees, so the whole view is rebuilt and not just this object's observers.
  if (owner != nullptr && owner->identity_ == identity) RebuildForConnection(*owner);
  RebuildObservers(*identity);
  return true;
}

// No separate unspawn step is needed: the object's OnDestroy reports to OnIdentityDestroyed, which
// informs the observers.
void NetworkServer::Destroy(engine::GameObject& object) { engine::Destroy(object); }

bool NetworkServer::GivePlayerObject(ClientConnection& connection, engine::GameObject& player) {
  NetworkObject* identity = player.GetComponent<NetworkObject>();
  if (identity == nullptr) {
    engine::Log::Error("Object " + player.name() + " cannot be a player object: it has no NetworkObject");
    return false;
  }
  if (!connection.connected_) {
    engine::Log::Warning(Describe(connection) + " is closed; it gets no player object");
    return false;
  }
  if (connection.identity_ == identity) return true;
  // The former player object is released, not destroyed; it stays spawned without an owner.
  if (connection.identity_ != nullptr) TakePlayerObject(connection);

  const bool spawned = identity->server_ == this;
  ClientConnection* previous = spawned ? interest_.OwnerOf(*identity) : nullptr;
  // The owner-only state and the player role change hands: whoever sees the object in its old
  // role loses it, and gets it again in the new role when the rebuild below says so.
  if (previous != nullptr && interest_.IsObserving(*previous, *identity)) Hide(*identity, *previous);
  if (spawned && interest_.IsObserving(connection, *identity)) Hide(*identity, connection);
  if (previous != nullptr && previous->identity_ == identity) {
    previous->identity_ = nullptr;
    // A connection without a player object belongs to the default match group, the same answer
    // MatchOf gives for it.
    if (previous->isReady()) interest_.MoveConnection(*previous, Guid());
  }

  // Owner and role are set before the spawn or rebuild because PackSpawn derives the owned and
  // local player flags from them.
  interest_.SetOwner(*identity, &connection);
  connection.identity_ = identity;
  if (connection.isReady()) interest_.MoveConnection(connection, identity->matchId_);
  if (!spawned) {
    if (!Spawn(player, &connection)) {
      // The spawn failed, so role, match group and ownership are taken back in turn and the
      // connection is left without a player object. Its former one, released above, is not
      // restored.
      connection.identity_ = nullptr;
      if (connection.isReady()) interest_.MoveConnection(connection, Guid());
      interest_.SetOwner(*identity, nullptr);
      return false;
    }
  } else {
    RebuildForConnection(connection);
    RebuildObservers(*identity);
  }
  // The previous owner may have changed match group, so its view is brought up to date too. It can
  // see the object again as an ordinary observer if the rules allow it.
  if (previous != nullptr) RebuildForConnection(*previous);
  return true;
}

void NetworkServer::TakePlayerObject(ClientConnection& connection) {
  NetworkObject* identity = connection.identity_;
  if (identity == nullptr) return;
  // Hidden first so that the client drops the object in its player role. The rebuilds below show
  // it again without the owner flags if the connection may still see it from the default match
  // group.
  if (interest_.IsObserving(connection, *identity)) Hide(*identity, connection);
  connection.identity_ = nullptr;
  if (interest_.OwnerOf(*identity) == &connection) interest_.SetOwner(*identity, nullptr);
  if (connection.isReady()) interest_.MoveConnection(connection, Guid());
  RebuildForConnection(connection);
  RebuildObservers(*identity);
}

// Destroys the connection's owned objects in general, not just its player object. The list is a
// copy because the destructions alter the index.
void NetworkServer::DestroyPlayerForConnection(ClientConnection& connection) {
  const std::vector<NetworkObject*> owned = interest_.OwnedBy(connection);
  for (NetworkObject* identity : owned) {
    if (identity->IsAlive()) engine::Destroy(identity->gameObject());
  }
}

// An entry whose object is no longer alive counts as missing, so commands and references cannot
// reach an object that is going away while spawned_ still lists it.
NetworkObject* NetworkServer::FindSpawned(std::uint32_t netId) const {
  const auto it = spawned_.find(netId);
  return it != spawned_.end() && it->second->IsAlive() ? it->second : nullptr;
}

void NetworkServer::OnIdentityDestroyed(NetworkObject& identity) {
  if (identity.server_ != this) return;
  // The stop callbacks run first, while the object still has its id, owner and observers.
  identity.InvokeStopServer();

  // Owner and message are taken before ForgetObject and the erasure below remove the data they
  // come from. ForgetObject hands back the observers so that they can still be told.
  ClientConnection* owner = interest_.OwnerOf(identity);
  NetworkWriter message;
  PackMessage(message, ObjectDestroyMessage{identity.netId_});
  const std::vector<ClientConnection*> observers = interest_.ForgetObject(identity);
  identity.interestKey_ = InterestIndex::ObjectKey();
  for (ClientConnection* observer : observers) SendBytes(*observer, message.data());
  spawned_.erase(identity.netId_);
  identity.server_ = nullptr;
  if (owner != nullptr && owner->identity_ == &identity) {
    owner->identity_ = nullptr;
    // The connection lost its player object and with it its match, so it falls back to the default
    // group and stops seeing the objects of the old match.
    if (owner->isReady()) {
      interest_.MoveConnection(*owner, Guid());
      RebuildForConnection(*owner);
    }
  }
}

// Interest ---------------------------------------------------------------------------------

const Guid& NetworkServer::MatchOf(const ClientConnection& connection) {
  static const Guid none;
  return connection.identity_ != nullptr ? connection.identity_->matchId_ : none;
}

// The single rule that the rebuilds apply. An owner sees its object whatever its match or
// visibility. Others need a Default object with their own match id: a ForceHidden object of match
// A owned by a connection in match B is seen by that connection alone. A connection without a
// player object matches objects without a match id.
bool NetworkServer::ShouldObserve(const ClientConnection& connection, const NetworkObject& identity) const {
  if (!connection.connected_ || !connection.isReady() || identity.server_ != this) return false;
  if (interest_.OwnerOf(identity) == &connection) return true;
  return identity.visibility_ == Visibility::Default && MatchOf(connection) == identity.matchId_;
}

void NetworkServer::RebuildObservers(NetworkObject& identity) {
  if (identity.server_ != this) return;
  // Copied because Hide edits the observer list in the index while the loop runs; the group below
  // is copied for the same reason.
  const std::vector<ClientConnection*> current = interest_.ObserversOf(identity);
  for (ClientConnection* observer : current) {
    if (!ShouldObserve(*observer, identity)) Hide(identity, *observer);
  }
  if (identity.visibility_ == Visibility::Default) {
    const std::vector<ClientConnection*> group = interest_.ConnectionsIn(identity.matchId_);
    for (ClientConnection* connection : group) {
      if (!interest_.IsObserving(*connection, identity) && ShouldObserve(*connection, identity)) Show(identity, *connection);
    }
  }
  // The owner is handled apart because it may be in another match group, and because the group is
  // skipped altogether for a hidden object.
  ClientConnection* owner = interest_.OwnerOf(identity);
  if (owner != nullptr && !interest_.IsObserving(*owner, identity) && ShouldObserve(*owner, identity)) Show(identity, *owner);
}

void NetworkServer::RebuildForConnection(ClientConnection& connection) {
  // This is a reference into the index, and Hide changes that set, so the loop needs the copy made
  // next.
  const std::unordered_set<NetworkObject*>& observing = interest_.ObservedBy(connection);
  const std::vector<NetworkObject*> current(observing.begin(), observing.end());
  for (NetworkObject* identity : current) {
    if (!ShouldObserve(connection, *identity)) Hide(*identity, connection);
  }
  // A connection that is not ready may lose objects above but gains none.
  if (!connection.isReady()) return;
  const std::vector<NetworkObject*> group = interest_.ObjectsIn(MatchOf(connection));
  for (NetworkObject* identity : group) {
    if (!interest_.IsObserving(connection, *identity) && ShouldObserve(connection, *identity)) Show(*identity, connection);
  }
  // Owned objects can lie outside the connection's match group, so the loop above may have missed
  // them.
  const std::vector<NetworkObject*> owned = interest_.OwnedBy(connection);
  for (NetworkObject* identity : owned) {
    if (!interest_.IsObserving(connection, *identity) && ShouldObserve(connection, *identity)) Show(*identity, connection);
  }
}

void NetworkServer::OnMatchIdChanged(NetworkObject& identity) {
  if (identity.server_ != this) return;
  interest_.MoveObject(identity, identity.matchId_);
  ClientConnection* owner = interest_.OwnerOf(identity);
  // A player object takes its connection along: the connection moves to the new group and its
  // whole view is rebuilt. For other owned objects the owner's match stays as it is.
  if (owner != nullptr && owner->identity_ == &identity && owner->isReady()) {
    interest_.MoveConnection(*owner, identity.matchId_);
    RebuildForConnection(*owner);
  }
  RebuildObservers(identity);
}

void NetworkServer::Show(NetworkObject& identity, ClientConnection& connection) {
  NetworkWriter message;
  // Packed before the index is touched. An object that cannot be written must not count as
  // observed, or deltas would go to a client that does not have it. A later rebuild tries again.
  if (!PackSpawn(identity, connection, message)) return;
  interest_.Show(identity, connection);
  SendBytes(connection, message.data());
}

void NetworkServer::Hide(NetworkObject& identity, ClientConnection& connection) {
  interest_.Hide(identity, connection);
  NetworkWriter message;
  PackMessage(message, ObjectHideMessage{identity.netId_});
  SendBytes(connection, message.data());
}

// State ------------------------------------------------------------------------------------

void NetworkServer::OnIdentityDirty(NetworkObject& identity) {
  if (identity.server_ == this) interest_.MarkDirty(identity, identity.interestKey_);
}

bool NetworkServer::PackSpawn(NetworkObject& identity, const ClientConnection& connection, NetworkWriter& out) {
  const bool forOwner = interest_.OwnerOf(identity) == &connection;
  NetworkWriter state;
  // A host client shares the object and never reads its state.
  if (!connection.host_) {
    // With three class objects of which the second is owner-only, the masks are 111 and 010: the
    // owner receives 111 and the others 101.
    const std::uint64_t included = forOwner ? identity.AllBehavioursMask() : identity.AllBehavioursMask() & ~identity.OwnerOnlyMask();
    if (const auto unwritable = ObjectStateCodec::WriteSpawn(identity, included, state)) {
      // The same failing field is logged once, however many connections are tried. A successful
      // write resets the record, so a failure that returns later is logged again.
      if (identity.unwritableSpawn_ != unwritable) {
        identity.unwritableSpawn_ = unwritable;
        LogUnwritableField(identity, *unwritable, state.error(), "the object is not shown to connections that have not seen it");
      }
      return false;
    }
    identity.unwritableSpawn_.reset();
  }
  std::uint8_t flags = 0;
  if (forOwner) flags |= SpawnMessage::kOwnedFlag;
  if (connection.identity_ == &identity) flags |= SpawnMessage::kLocalPlayerFlag;
  PackMessage(out, SpawnMessage{identity.netId_, identity.assetId_, flags, state.data()});
  return true;
}

bool NetworkServer::PackDelta(NetworkObject& identity, std::uint64_t classObjects, NetworkWriter& out) {
  out.Reset();
  // A field that cannot be written loses its dirty bit and the state is packed again from the
  // start, so one bad field does not hold back the rest. If fields 1 and 4 changed and 4 fails,
  // the second pass carries field 1. Each failed pass removes a dirty bit, which ends the loop.
  for (;;) {
    stateWriter_.Reset();
    const auto unwritable = ObjectStateCodec::WriteDelta(identity, classObjects, stateWriter_);
    if (!unwritable) break;
    LogUnwritableField(identity, *unwritable, stateWriter_.error(), "its change is not sent");
    NetworkedComponent& behaviour = *identity.behaviours_[unwritable->classObject];
    behaviour.ClearSyncVarDirtyBit(unwritable->bit);
    // A class object with no changed field left is taken out of the mask. When the mask becomes
    // empty there is nothing to send and the result is false.
    if (behaviour.syncVarDirtyBits() == 0) classObjects &= ~(std::uint64_t{1} << unwritable->classObject);
  }
  if (classObjects == 0) return false;
  PackMessage(out, EntityStateMessage{identity.netId_, stateWriter_.data()});
  return true;
}

bool NetworkServer::SendDelta(NetworkObject& identity, const InterestIndex::Audience& audience, double now, bool force) {
  std::uint64_t due = 0;
  std::uint64_t ownerOnly = 0;
  bool stillDirty = false;
  const auto& behaviours = identity.behaviours_;
  for (std::size_t i = 0; i < behaviours.size(); ++i) {
    const NetworkedComponent& behaviour = *behaviours[i];
    if (behaviour.syncVarDirtyBits() == 0) continue;
    // With a syncInterval of 0.5 and the last send at 5.0, a change at 5.2 stays dirty until 5.5,
    // unless force is set.
    if (force || now - behaviour.lastSyncTime_ >= behaviour.syncInterval) {
      due |= std::uint64_t{1} << i;
      if (behaviour.syncMode == SyncMode::Owner) ownerOnly |= std::uint64_t{1} << i;
    } else {
      stillDirty = true;
    }
  }
  if (due == 0) return stillDirty;

  // A host client shares the object: it has the values already.
  ClientConnection* owner = audience.owner;
  const std::vector<ClientConnection*>& observers = audience.observers;
  const bool ownerObserves = owner != nullptr && !owner->host_ && std::find(observers.begin(), observers.end(), owner) != observers.end();
  const bool othersObserve = std::any_of(observers.begin(), observers.end(),
                                         [owner](const ClientConnection* observer) { return observer != owner && !observer->host_; });
  // If class objects 0 and 1 are due and 1 is owner-only, the others get a message with 0 and the
  // owner gets one with both.
  const std::uint64_t publicDue = due & ~ownerOnly;
  bool publicPacked = false;
  if (publicDue != 0 && othersObserve) {
    publicPacked = PackDelta(identity, publicDue, messageWriter_);
    if (publicPacked) {
      for (ClientConnection* observer : observers) {
        if (observer != owner && !observer->host_) SendBytes(*observer, messageWriter_.data());
      }
    }
  }
  if (ownerObserves) {
    // With nothing owner-only due, the owner can take the message already packed for the others.
    // If that packing left nothing to send, there is nothing for the owner either.
    if (due == publicDue && othersObserve) {
      if (publicPacked) SendBytes(*owner, messageWriter_.data());
    } else if (PackDelta(identity, due, ownerMessageWriter_)) {
      SendBytes(*owner, ownerMessageWriter_.data());
    }
  }
  // Cleared after both packings, which read the dirty bits. This happens even when nobody observes
  // the object, since a later observer gets the full values in its spawn message. Class objects
  // that were not due keep their bits.
  for (std::size_t i = 0; i < behaviours.size(); ++i) {
    if ((due & (std::uint64_t{1} << i)) == 0) continue;
    behaviours[i]->ClearAllDirtyBits();
    behaviours[i]->lastSyncTime_ = now;
  }
  return stillDirty;
}

// Calls ------------------------------------------------------------------------------------

void NetworkServer::OnCommand(ClientConnection& connection, const CommandMessage& message) {
  // Checks run from what timing can explain to what a matching client would not send. A missing or
  // unobserved object is refused, whereas an unknown index or call id drops the connection. The
  // index is tested before behaviours_ is accessed with it.
  NetworkObject* identity = FindSpawned(message.netId);
  if (identity == nullptr) {
    // The object may have gone while the command travelled.
    Refuse(connection, Describe(connection) + " sent a command for object " + std::to_string(message.netId) + ", which does not exist");
    return;
  }
  if (!interest_.IsObserving(connection, *identity)) {
    Refuse(connection, Describe(connection) + " sent a command for object " + std::to_string(message.netId) + ", which it does not observe; dropped");
    return;
  }
  if (message.componentIndex >= identity->behaviours_.size()) {
    DropAfterBadData(connection, "a class object index the object does not have");
    return;
  }
  NetworkedComponent& behaviour = *identity->behaviours_[message.componentIndex];
  const RemoteCallTable::Entry* call = behaviour.remoteCalls().Find(message.callId);
  if (call == nullptr) {
    DropAfterBadData(connection, "a call id that the class object's class does not have");
    return;
  }
  if (call->kind == CallKind::Rpc) {
    Refuse(connection, "RPC " + std::string(call->name) + " called on server.", engine::LogLevel::Error);
    return;
  }
  // Observing an object is not enough for an Owner command. The test uses the server's own index,
  // not something the message claims.
  if (call->authority == CommandAuthority::Owner && interest_.OwnerOf(*identity) != &connection) {
    Refuse(connection, Describe(connection) + " sent command " + std::string(call->name) + " for an object it does not own; dropped");
    return;
  }
  NetworkReader payload(message.payload, this);
  // Object references in the payload are resolved against this server's spawned objects. A failed
  // invoke is treated as bad data.
  if (!call->invoke(behaviour, payload, &connection)) DropAfterBadData(connection, ReadErrorName(payload.error()));
}

void NetworkServer::SendRpc(NetworkObject& identity, std::uint8_t componentIndex, std::uint16_t callId, std::span<const std::uint8_t> payload) {
  // State changed before the call reaches the clients before it.
  FlushDirtyState();
  NetworkWriter message;
  PackMessage(message, RpcMessage{identity.netId_, componentIndex, callId, payload});
  // Copied so that the loop does not depend on the index while messages go out. Unlike deltas,
  // calls are also sent to a host client: it shares the object's values, but it still has to be
  // told of the call.
  const std::vector<ClientConnection*> observers = interest_.ObserversOf(identity.interestKey_);
  for (ClientConnection* observer : observers) SendBytes(*observer, message.data());
}

}  // namespace net
