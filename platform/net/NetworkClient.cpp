/*
 * Runs the client end of a connection: Connect or ConnectHost opens it, Poll passes what arrived
 * through the handler table to the On methods, and Close ends it. OnSpawn and OnHostSpawn list an
 * object in spawned_ and point its client_ here; ForgetReplica undoes both. Handlers may
 * disconnect or destroy objects in the middle of a call, so state_ and client_ are checked again
 * after user code has run. In host mode messages come from hostInbox_ and the objects belong to
 * the server.
 */
#include "net/NetworkClient.h"

#include <string>

#include "engine/Log.h"
#include "engine/Time.h"
#include "net/CallGuards.h"
#include "net/Authenticator.h"
#include "net/NetworkServer.h"
#include "net/detail/ObjectStateCodec.h"

namespace net {

NetworkClient::NetworkClient(std::unique_ptr<ClientTransport> transport)
    : transport_(std::move(transport)), clock_([] { return engine::Time::unscaledTime(); }) {
  RegisterProtocolHandlers();
}

// The callbacks are cleared first, so that the Disconnect here stops the client without calling
// back into its owner. The authenticator and active_ then lose their pointers to this client.
NetworkClient::~NetworkClient() {
  callbacks = ClientCallbacks{};
  Disconnect();
  if (authenticator_) authenticator_->client_ = nullptr;
  if (active_ == this) active_ = nullptr;
}

void NetworkClient::SetAuthenticator(Authenticator* authenticator) {
  if (authenticator_) authenticator_->client_ = nullptr;
  authenticator_ = authenticator;
  if (authenticator != nullptr) authenticator->client_ = this;
}

void NetworkClient::RegisterTemplate(AssetId assetId, engine::Template objectTemplate) { templates_[assetId] = std::move(objectTemplate); }

void NetworkClient::RegisterProtocolHandlers() {
  handlers_.Register<SpawnMessage>([this](ServerConnection&, const SpawnMessage& message) { OnSpawn(message); }, true);
  handlers_.Register<EntityStateMessage>([this](ServerConnection&, const EntityStateMessage& message) { OnState(message); }, true);
  handlers_.Register<RpcMessage>([this](ServerConnection&, const RpcMessage& message) { OnRpc(message); }, true);
  handlers_.Register<ObjectDestroyMessage>(
      [this](ServerConnection&, const ObjectDestroyMessage& message) {
        if (NetworkObject* identity = FindSpawned(message.netId)) DestroyReplica(*identity);
      },
      true);
  // A hidden object is removed just like a destroyed one; when the server shows it again, OnSpawn
  // builds it anew.
  handlers_.Register<ObjectHideMessage>(
      [this](ServerConnection&, const ObjectHideMessage& message) {
        if (NetworkObject* identity = FindSpawned(message.netId)) DestroyReplica(*identity);
      },
      true);
  handlers_.Register<NotReadyMessage>([this](ServerConnection&, const NotReadyMessage&) { OnNotReady(); }, true);
  handlers_.Register<PongMessage>(
      [this](ServerConnection&, const PongMessage& message) { estimator_.AddSample(message.clientTime, message.serverTime, localTime()); },
      false);
}

// Connection -------------------------------------------------------------------------------

void NetworkClient::Connect(const std::string& address, std::uint16_t port) {
  if (active()) {
    engine::Log::Warning("The client is connecting or connected already");
    return;
  }
  if (!transport_) {
    engine::Log::Error("The client has no transport to connect with");
    return;
  }
  state_ = State::Connecting;
  connection_ = std::make_unique<ServerConnection>(*this);
  connection_->connected_ = false;
  estimator_.Reset();
  if (authenticator_) authenticator_->OnStartClient();
  transport_->Connect(address, port);
}

bool NetworkClient::ConnectHost(NetworkServer& server) {
  if (active()) {
    engine::Log::Warning("The client is connecting or connected already");
    return false;
  }
  if (!server.active() || server.hostClient_ != nullptr) {
    engine::Log::Error("The host client needs an active server without a host client");
    return false;
  }
  // No transport event will come, so the state goes straight to Connected and the authenticator is
  // passed by. The server is attached before Accept, because Accept already sends a ping and runs
  // onConnected, which may send more.
  state_ = State::Connected;
  connection_ = std::make_unique<ServerConnection>(*this);
  hostServer_ = &server;
  server.AttachHostClient(*this);
  Accept();
  return true;
}

void NetworkClient::OnHostClosed() {
  hostServer_ = nullptr;
  Close("");
}

// The buffer is subtracted from the estimate: at an estimated server time of 50.0 and a
// timelineBuffer of 0.25 this returns 49.75. A host client returns the server's time with no
// buffer.
double NetworkClient::time() const {
  if (hostServer_ != nullptr) return hostServer_->time();
  return estimator_.ServerTimeAt(localTime()) - timelineBuffer;
}

void NetworkClient::Disconnect() {
  if (!active()) return;
  // hostServer_ is emptied before the server is told, so whatever runs inside DetachHostClient
  // already sees a client without a host server.
  if (NetworkServer* server = std::exchange(hostServer_, nullptr)) {
    server->DetachHostClient();
  } else {
    transport_->Disconnect();
  }
  Close("");
}

// state_ changes first, so a Disconnect made from one of the callbacks below finds the client
// inactive and returns. connection_ is marked down but kept, because a handler called through
// Dispatch may still hold a reference to it. onDisconnected comes last, when the replicas are
// gone: the manager's handler retires the client there.
void NetworkClient::Close(const std::string& error) {
  if (!active()) return;
  state_ = State::Stopped;
  hostInbox_.clear();
  if (connection_) {
    connection_->connected_ = false;
    connection_->SetReady(false);
  }
  if (!error.empty() && callbacks.onTransportError) callbacks.onTransportError(error);
  DestroyAllReplicas();
  if (authenticator_) authenticator_->OnStopClient();
  if (callbacks.onDisconnected) callbacks.onDisconnected();
}

void NetworkClient::Flush() {
  if (transport_) transport_->Flush();
}

void NetworkClient::Poll() {
  if (!active()) {
    // Stopped: the transport still finishes its orderly close; what it reports is over.
    if (transport_) {
      events_.clear();
      transport_->Poll(events_);
    }
    return;
  }
  if (hostServer_ != nullptr) {
    // Each message is taken out of the queue before it is handled, because its handler may add
    // messages or, by closing, clear the queue. Messages added meanwhile are handled in the same
    // poll. Host mode returns before the ping check, as time() reads the server's clock directly.
    while (active() && !hostInbox_.empty()) {
      const std::vector<std::uint8_t> message = std::move(hostInbox_.front());
      hostInbox_.pop_front();
      OnTransportData(message);
    }
    return;
  }
  events_.clear();
  transport_->Poll(events_);
  // Moved to a local list, so that a Poll called from a handler cannot clear the list this loop
  // walks.
  std::vector<TransportEvent> events = std::move(events_);
  events_.clear();
  for (TransportEvent& event : events) {
    if (!active()) break;
    switch (event.kind) {
      case TransportEvent::Kind::Connected:
        OnTransportConnected();
        break;
      case TransportEvent::Kind::Data:
        OnTransportData(event.data);
        break;
      case TransportEvent::Kind::Disconnected:
        Close(event.error);
        break;
    }
  }
  // Handed back, so that the next poll reuses its storage.
  events.clear();
  events_ = std::move(events);
  // With a pingInterval of 2.0 and the last ping at 10.0, the first poll at 12.0 or later sends
  // the next one.
  if (isConnected() && localTime() - lastPingAt_ >= pingInterval) SendPing();
}

void NetworkClient::OnTransportConnected() {
  if (state_ != State::Connecting) return;
  state_ = State::Connected;
  connection_->connected_ = true;
  if (authenticator_) {
    authenticator_->OnClientAuthenticate();
  } else {
    Accept();
  }
}

void NetworkClient::SendPing() {
  lastPingAt_ = localTime();
  Send(PingMessage{lastPingAt_});
}

// A repeated call does nothing while the connection is authenticated. The mark is set before
// onConnected runs, because Ready refuses to work without it.
void NetworkClient::Accept() {
  if (!isConnected() || connection_->isAuthenticated()) return;
  connection_->SetAuthenticated(true);
  // The server answers pings only once the connection has authenticated.
  SendPing();
  if (callbacks.onConnected) callbacks.onConnected();
}

void NetworkClient::Reject() {
  if (connection_) connection_->SetAuthenticated(false);
  Disconnect();
}

bool NetworkClient::Ready() {
  if (!isConnected() || !connection_->isAuthenticated()) {
    engine::Log::Warning("The client cannot declare itself ready before it has connected and authenticated");
    return false;
  }
  if (connection_->isReady()) return false;
  connection_->SetReady(true);
  return Send(ReadyMessage{});
}

void NetworkClient::AddPlayer() { Send(AddPlayerMessage{}); }

void NetworkClient::OnTransportData(std::span<const std::uint8_t> data) {
  NetworkReader reader(data, this);
  using Result = MessageHandlers<ServerConnection>::Result;
  switch (handlers_.Dispatch(*connection_, connection_->isAuthenticated(), reader)) {
    case Result::Handled:
      break;
    case Result::UnknownId:
      DropAfterBadData("unknown message id");
      break;
    case Result::Unauthenticated:
      DropAfterBadData("a message that needs authentication before authenticating");
      break;
    case Result::ReadFailed:
      DropAfterBadData(ReadErrorName(reader.error()));
      break;
  }
}

// Disconnect runs the whole stop inside this call, replicas included, so a caller must not use a
// replica afterwards.
void NetworkClient::DropAfterBadData(const char* why) {
  engine::Log::Warning(std::string("The server sent data that was refused (") + why + "); disconnecting");
  Disconnect();
}

bool NetworkClient::SendCommand(std::uint32_t netId, std::uint8_t componentIndex, std::uint16_t callId, std::span<const std::uint8_t> payload) {
  return Send(CommandMessage{netId, componentIndex, callId, payload});
}

// Objects ----------------------------------------------------------------------------------

NetworkObject* NetworkClient::FindSpawned(std::uint32_t netId) const {
  const auto it = spawned_.find(netId);
  return it != spawned_.end() && it->second->IsAlive() ? it->second : nullptr;
}

void NetworkClient::OnSpawn(const SpawnMessage& message) {
  if (hostServer_ != nullptr) {
    OnHostSpawn(message);
    return;
  }
  // A second spawn for the same id replaces the first object rather than updating it.
  if (NetworkObject* existing = FindSpawned(message.netId)) DestroyReplica(*existing);
  const auto found = templates_.find(message.assetId);
  if (found == templates_.end()) {
    engine::Log::Error("No template is registered for asset id " + std::to_string(message.assetId) + "; object " +
                       std::to_string(message.netId) + " is not spawned");
    return;
  }
  engine::GameObject& object = engine::Instantiate(found->second);
  NetworkObject* identity = object.GetComponent<NetworkObject>();
  if (identity == nullptr || !identity->CollectBehaviours()) {
    engine::Log::Error("The template of asset id " + std::to_string(message.assetId) + " makes no networked object");
    engine::Destroy(object);
    return;
  }
  // The identity is filled in and listed before the state is read, because reading may run hooks
  // that look at these values or find the object by id, and ForgetReplica needs client_ and netId_
  // to undo the spawn.
  identity->client_ = this;
  identity->netId_ = message.netId;
  identity->assetId_ = message.assetId;
  identity->isOwned_ = (message.flags & SpawnMessage::kOwnedFlag) != 0;
  identity->isLocalPlayer_ = (message.flags & SpawnMessage::kLocalPlayerFlag) != 0;
  spawned_[message.netId] = identity;

  NetworkReader state(message.state, this);
  if (!ObjectStateCodec::Read(*identity, state, true)) {
    DestroyReplica(*identity);
    DropAfterBadData(ReadErrorName(state.error()));
    return;
  }
  if (identity->client_ != this) return;  // a hook destroyed it
  StartReplica(*identity);
}

void NetworkClient::OnHostSpawn(const SpawnMessage& message) {
  NetworkObject* identity = hostServer_->FindSpawned(message.netId);
  // A spawn for an object this client already has is ignored, so its client start does not run
  // twice. The state in the message is not read, since the object is the server's own.
  if (identity == nullptr || identity->client_ == this) return;
  identity->client_ = this;
  identity->isOwned_ = (message.flags & SpawnMessage::kOwnedFlag) != 0;
  identity->isLocalPlayer_ = (message.flags & SpawnMessage::kLocalPlayerFlag) != 0;
  spawned_[message.netId] = identity;
  StartReplica(*identity);
}

void NetworkClient::StartReplica(NetworkObject& identity) {
  identity.InvokeStartClient();
  // The client start may have led to ForgetReplica, which clears client_; localPlayer_ must not be
  // pointed at an object forgotten that way.
  if (identity.isLocalPlayer_ && identity.client_ == this) {
    localPlayer_ = &identity;
    identity.InvokeStartLocalPlayer();
  }
}

void NetworkClient::OnState(const EntityStateMessage& message) {
  if (hostServer_ != nullptr) return;  // a host client shares the server's values
  NetworkObject* identity = FindSpawned(message.netId);
  if (identity == nullptr) {
    engine::Log::Warning("State for object " + std::to_string(message.netId) + ", which this client does not have");
    return;
  }
  NetworkReader state(message.state, this);
  if (!ObjectStateCodec::Read(*identity, state, false)) DropAfterBadData(ReadErrorName(state.error()));
}

void NetworkClient::OnRpc(const RpcMessage& message) {
  NetworkObject* identity = FindSpawned(message.netId);
  // A missing object is only logged, but an index or call id that does not fit the object found
  // ends the connection. With three class objects, indexes 0 to 2 pass and 3 is refused.
  if (identity == nullptr) {
    engine::Log::Warning("Remote call for object " + std::to_string(message.netId) + ", which this client does not have");
    return;
  }
  if (message.componentIndex >= identity->behaviours().size()) {
    DropAfterBadData("a class object index the object does not have");
    return;
  }
  NetworkedComponent& behaviour = *identity->behaviours()[message.componentIndex];
  const RemoteCallTable::Entry* call = behaviour.remoteCalls().Find(message.callId);
  if (call == nullptr) {
    DropAfterBadData("a call id that the class object's class does not have");
    return;
  }
  if (call->kind == CallKind::Command) {
    CallGuards::CommandCalledOnClient(call->name);
    return;
  }
  NetworkReader payload(message.payload, this);
  if (!call->invoke(behaviour, payload, nullptr)) DropAfterBadData(ReadErrorName(payload.error()));
}

// The connection stays up and authenticated; clearing the ready mark lets a later Ready send its
// message again.
void NetworkClient::OnNotReady() {
  if (connection_) connection_->SetReady(false);
  DestroyAllReplicas();
  if (callbacks.onNotReady) callbacks.onNotReady();
}

// Also reached through OnIdentityDestroyed; the client_ check makes a second pass do nothing. The
// stop callbacks run in the reverse order of StartReplica and before the fields are cleared, so
// they still find the object listed and linked to this client.
void NetworkClient::ForgetReplica(NetworkObject& identity) {
  if (identity.client_ != this) return;
  if (identity.isLocalPlayer_) {
    identity.InvokeStopLocalPlayer();
    if (localPlayer_ == &identity) localPlayer_.Reset();
  }
  identity.InvokeStopClient();
  spawned_.erase(identity.netId_);
  identity.client_ = nullptr;
  identity.isOwned_ = false;
  identity.isLocalPlayer_ = false;
}

void NetworkClient::DestroyReplica(NetworkObject& identity) {
  ForgetReplica(identity);
  // A host client's objects are the server's: the server destroys them.
  if (identity.IsAlive() && !identity.isServer()) engine::Destroy(identity.gameObject());
}

void NetworkClient::DestroyAllReplicas() {
  // DestroyReplica erases from spawned_, which would invalidate the iterator of a loop over the
  // map, so the pointers are copied out first.
  std::vector<NetworkObject*> replicas;
  for (const auto& [netId, identity] : spawned_) replicas.push_back(identity);
  for (NetworkObject* identity : replicas) DestroyReplica(*identity);
  spawned_.clear();
}

}  // namespace net
