#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "net/Guid.h"
#include "net/InterestIndex.h"
#include "net/detail/MessageHandlers.h"
#include "net/ClientConnection.h"
#include "net/detail/ObjectResolver.h"
#include "net/ProtocolMessages.h"
#include "net/Transport.h"

namespace net {

class Authenticator;
class NetworkClient;
class NetworkObject;

// The server's callbacks; an unset one does the package's own behaviour (named per callback).
struct ServerCallbacks {
  // A connection has authenticated. Own behaviour: nothing.
  std::function<void(ClientConnection&)> onConnected;
  // A connection closed (from either side), inside the call that closed it. Own behaviour:
  // destroy the objects the connection owns (DestroyPlayerForConnection).
  std::function<void(ClientConnection&)> onDisconnected;
  // The client declared itself ready. Own behaviour: SetClientReady.
  std::function<void(ClientConnection&)> onReady;
  // The client asked for a player object. Own behaviour: refuse (players are made by the server).
  std::function<void(ClientConnection&)> onAddPlayer;
  // The transport reported an error for the connection (before onDisconnected). Own behaviour: nothing.
  std::function<void(ClientConnection&, const std::string&)> onTransportError;
};

// The server of the networking package: an object, so one process may run a server and
// several clients (tests do). The process's own server is Active(), set by the network
// manager that started it.
//
// The frame loop drives it: Poll (the manager's per-frame callback) takes the transport's
// events, runs the handlers and drops connections that did not authenticate in time;
// SendDirtyState (the late per-frame callback) sends each changed class object to its
// observers at its send interval and has the transport write what the frame queued. Between
// frames ServeUntil takes what arrives at once, so that a command waits for no frame. Keep polling a stopped server for a while: its transport may
// still be closing connections in an orderly way.
//
// Order: messages leave at once, state at SendDirtyState; a remote call first sends the state
// changed before it, so each client sees state changes and remote calls in the order the
// server made them.
//
// Networked objects: Spawn gives an object a network id (never reused while the server lives)
// and shows it to the connections that observe it; destroying it (engine::Destroy or Destroy
// here) destroys it on those clients. A connection observes an object when it is ready and
// either owns it, or the object is not forced hidden and its match id is the match id of the
// connection's player object. Observers are rebuilt at once whenever one of those inputs changes.
//
// Host mode: a client of the same process may attach (NetworkClient::ConnectHost); it shares
// the server's objects instead of making replicas, so the synchronized fields' setters run the
// change hooks and no state is sent to it.
//
// Received data: a message that fails to read (past its end, an impossible length, invalid
// UTF-8, trailing bytes), an unknown message id, or a message that needs authentication from
// a connection that has none drops the connection. Commands are accepted only from an
// authenticated connection that observes the object, from the owner where the command
// requires it, and only with a call id of the addressed class object's class; the other
// refusals are logged within limits and drop a connection that keeps sending them
// (ClientConnection::Refuse). Before it authenticates, a connection gets no answer but the
// handshake's (its pings are not answered).
//
// Time limits: a connection that has not authenticated `authenticationTimeout` seconds after it
// arrived, or has not sent Ready `readyTimeout` seconds after it authenticated, is dropped (logged).
class NetworkServer final : public ObjectResolver {
 public:
  static constexpr double kDefaultAuthenticationTimeout = 30.0;
  static constexpr double kDefaultReadyTimeout = 30.0;
  // The connection id of a host client (transports number theirs from 1).
  static constexpr TransportConnectionId kHostConnectionId = 0;

  explicit NetworkServer(std::unique_ptr<ServerTransport> transport);
  ~NetworkServer() override;
  NetworkServer(const NetworkServer&) = delete;
  NetworkServer& operator=(const NetworkServer&) = delete;

  // The process's own server, or nullptr; set by the network manager that started it.
  static NetworkServer* Active() { return active_; }

  bool Listen(const std::string& address, std::uint16_t port, std::string& error);
  // Disconnects every connection (callbacks run), destroys the spawned objects and stops listening.
  void Shutdown();
  bool active() const { return listening_; }
  std::uint16_t port() const { return transport_->port(); }
  ServerTransport& transport() { return *transport_; }

  void Poll();
  void SendDirtyState();
  // Between two frames, until `deadline`: takes each message as it arrives (within the read
  // budgets of the last Poll), runs its handlers and sends the state they changed at once.
  void ServeUntil(std::chrono::steady_clock::time_point deadline);

  ServerCallbacks callbacks;
  void SetAuthenticator(Authenticator* authenticator);
  Authenticator* authenticator() const { return authenticator_.get(); }
  // Seconds an unauthenticated connection may stay; 0 or less: no limit.
  double authenticationTimeout = kDefaultAuthenticationTimeout;
  // Seconds from a connection's authentication to its Ready message; 0 or less: no limit.
  double readyTimeout = kDefaultReadyTimeout;
  // How many refused messages a connection may send before it is dropped.
  RefusalLimits refusalLimits;
  // The server's clock in seconds; by default the engine's unscaled frame time.
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
  double time() const { return clock_(); }

  // Message handlers. A handler of a message id the package uses itself is refused.
  template <NetworkMessage T>
  bool RegisterHandler(std::function<void(ClientConnection&, const T&)> handler, bool requireAuthentication = true) {
    return handlers_.RegisterUser<T>(std::move(handler), requireAuthentication);
  }
  template <NetworkMessage T>
  void UnregisterHandler() {
    handlers_.UnregisterUser<T>();
  }
  // To every connection (only the ready ones when onlyReady).
  template <NetworkMessage T>
  void SendToAll(const T& message, bool onlyReady = false) {
    NetworkWriter writer;
    PackMessage(writer, message);
    if (!writer.ok()) return;
    for (const auto& [id, connection] : ConnectionsSnapshot()) {
      if (!onlyReady || connection->isReady()) connection->SendBytes(writer.data());
    }
  }

  const std::map<TransportConnectionId, std::shared_ptr<ClientConnection>>& connections() const { return connections_; }
  std::shared_ptr<ClientConnection> FindConnection(TransportConnectionId id) const;
  void DisconnectAll();

  // The connection may now observe objects; they are spawned for it at once.
  void SetClientReady(ClientConnection& connection);
  // The connection observes nothing any more; the client drops its objects.
  void SetClientNotReady(ClientConnection& connection);

  // Spawns the object (it needs a NetworkObject with an asset id); `owner` owns it.
  bool Spawn(engine::GameObject& object, ClientConnection* owner = nullptr);
  // Destroys the object here and on every client.
  void Destroy(engine::GameObject& object);
  // Gives the object (new or spawned) to the connection as its player object; a new object is
  // spawned. The owner-only state goes to the new owner and no longer to the previous one.
  bool GivePlayerObject(ClientConnection& connection, engine::GameObject& player);
  // Takes the player object back from the connection, keeping it alive and spawned.
  void TakePlayerObject(ClientConnection& connection);
  // Destroys every object the connection owns.
  void DestroyPlayerForConnection(ClientConnection& connection);
  // Recomputes who observes the object, spawning and hiding it where that changed.
  void RebuildObservers(NetworkObject& identity);

  NetworkObject* FindSpawned(std::uint32_t netId) const override;
  // Who observes and owns which object, the match groups and the state waiting to be sent.
  const InterestIndex& interest() const { return interest_; }
  const std::unordered_map<std::uint32_t, NetworkObject*>& spawned() const { return spawned_; }

 private:
  friend class Authenticator;
  friend class NetworkedComponent;
  friend class NetworkClient;
  friend class ClientConnection;
  friend class ServerConnection;
  friend class NetworkObject;
  friend class NetworkManager;
  friend class ClientProcessScope;

  std::vector<std::pair<TransportConnectionId, std::shared_ptr<ClientConnection>>> ConnectionsSnapshot() const;
  void RegisterProtocolHandlers();
  void OnTransportConnected(TransportConnectionId id);
  void OnTransportData(TransportConnectionId id, std::span<const std::uint8_t> data);
  void DropAfterBadData(ClientConnection& connection, const char* why);
  void DropOverdueConnections();
  // Runs the handlers of the events the transport reported into events_.
  void HandleEvents();
  void Refuse(ClientConnection& connection, const std::string& line, engine::LogLevel level = engine::LogLevel::Warning);

  // Authenticator verdicts.
  void Accept(ClientConnection& connection);
  void Reject(ClientConnection& connection);

  bool SendBytes(ClientConnection& connection, std::span<const std::uint8_t> message);

  // Host mode: a client of this process that shares the server's objects.
  bool AttachHostClient(NetworkClient& client);
  void DetachHostClient();
  void ReceiveFromHost(std::span<const std::uint8_t> message) { hostInbox_.emplace_back(message.begin(), message.end()); }
  void Close(ClientConnection& connection, const std::string& error, bool fromTransport);

  void OnCommand(ClientConnection& connection, const CommandMessage& message);
  void SendRpc(NetworkObject& identity, std::uint8_t componentIndex, std::uint16_t callId, std::span<const std::uint8_t> payload);

  // Interest.
  bool ShouldObserve(const ClientConnection& connection, const NetworkObject& identity) const;
  static const Guid& MatchOf(const ClientConnection& connection);
  void RebuildForConnection(ClientConnection& connection);
  // Spawns the object for the connection / hides it there, and records it in the index.
  void Show(NetworkObject& identity, ClientConnection& connection);
  void Hide(NetworkObject& identity, ClientConnection& connection);
  void OnMatchIdChanged(NetworkObject& identity);

  // State.
  void OnIdentityDirty(NetworkObject& identity);
  void OnIdentityDestroyed(NetworkObject& identity);
  // Sends the due class objects' deltas to the object's audience; `force` ignores send
  // intervals. False once nothing of the object is dirty.
  bool SendDelta(NetworkObject& identity, const InterestIndex::Audience& audience, double now, bool force);
  void FlushDirtyState();
  // False when the object's state cannot be written: the spawn must not be sent.
  bool PackSpawn(NetworkObject& identity, const ClientConnection& connection, NetworkWriter& out);
  // Packs the update of `classObjects`; a field whose value cannot be written is left out and its
  // change dropped, so the rest still goes. False when nothing is left to send.
  bool PackDelta(NetworkObject& identity, std::uint64_t classObjects, NetworkWriter& out);

  static inline NetworkServer* active_ = nullptr;

  std::unique_ptr<ServerTransport> transport_;
  bool listening_ = false;
  std::function<double()> clock_;
  engine::Ref<Authenticator> authenticator_;
  MessageHandlers<ClientConnection> handlers_;
  std::map<TransportConnectionId, std::shared_ptr<ClientConnection>> connections_;
  // Connections in the order they connected, until they authenticate or close: the timeout
  // looks at the oldest only.
  std::deque<std::weak_ptr<ClientConnection>> awaitingAuthentication_;
  // The same for authenticated connections until they send Ready.
  std::deque<std::weak_ptr<ClientConnection>> awaitingReady_;
  std::uint32_t nextNetId_ = 1;
  std::unordered_map<std::uint32_t, NetworkObject*> spawned_;
  InterestIndex interest_;
  std::vector<TransportEvent> events_;
  NetworkClient* hostClient_ = nullptr;
  std::deque<std::vector<std::uint8_t>> hostInbox_;
  NetworkWriter stateWriter_;
  NetworkWriter messageWriter_;
  NetworkWriter ownerMessageWriter_;
};

}  // namespace net
