#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "net/detail/MessageHandlers.h"
#include "net/NetworkedComponent.h"
#include "net/detail/NetworkClockEstimator.h"
#include "net/detail/ServerConnection.h"
#include "net/NetworkObject.h"
#include "net/detail/ObjectResolver.h"
#include "net/ProtocolMessages.h"
#include "net/Transport.h"

namespace net {

class Authenticator;
class NetworkServer;

// The client's callbacks; the package itself does nothing for them.
struct ClientCallbacks {
  // The connection is up and authenticated.
  std::function<void()> onConnected;
  // The connection ended (closed by either side or refused); the client has stopped.
  std::function<void()> onDisconnected;
  // The transport reported an error (before onDisconnected).
  std::function<void(const std::string&)> onTransportError;
  // The server declared the client not ready; its objects are gone.
  std::function<void()> onNotReady;
};

// The client of the networking package: an object, so one process may hold several (tests
// do). The process's own client is Active(), set by the network manager that started it.
//
// Poll (called each frame) takes the transport's events and runs the handlers: the server's
// objects are made from the templates registered by asset id, their spawn state applied (hooks
// fire where a value differs from the construction default), then their client start runs.
// Remote calls and state updates are applied in the order they arrive, which is the order the
// server made them. Anything from the server that fails to read drops the connection. Keep
// polling a stopped client for a while: its transport may still be closing in an orderly way.
//
// The network clock is the server's clock estimated from pings, delayed by a fixed buffer
// (about two send intervals) so that a moment the server stamps a little ahead is still ahead
// on arrival.
class NetworkClient final : public ObjectResolver {
 public:
  static constexpr double kDefaultPingInterval = 2.0;
  static constexpr double kDefaultTimelineBuffer = 2 * NetworkedComponent::kDefaultSyncInterval;

  // The transport may be null for a client that only ever connects as a host client.
  explicit NetworkClient(std::unique_ptr<ClientTransport> transport);
  ~NetworkClient() override;
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;

  // The process's own client, or nullptr; set by the network manager that started it.
  static NetworkClient* Active() { return active_; }

  void Connect(const std::string& address, std::uint16_t port);
  // Host mode: connects to a server of this same process, at once and without authenticating.
  // The client then shares the server's objects: their client start runs when the server shows
  // them to it, their hooks run from the fields' setters, and no replica is made.
  bool ConnectHost(NetworkServer& server);
  bool isHost() const { return hostServer_ != nullptr; }
  // Closes the connection and stops: the objects are destroyed and onDisconnected runs inside
  // this call. Does nothing when the client is not active.
  void Disconnect();
  // Connecting or connected.
  bool active() const { return state_ == State::Connecting || state_ == State::Connected; }
  bool isConnecting() const { return state_ == State::Connecting; }
  bool isConnected() const { return state_ == State::Connected; }
  ServerConnection* connection() const { return connection_.get(); }

  // Declares the client ready to receive objects; false when it is not connected and
  // authenticated, or is ready already.
  bool Ready();
  bool ready() const { return connection_ != nullptr && connection_->isReady(); }
  // Asks the server for a player object (the server refuses by default).
  void AddPlayer();

  void Poll();
  // Has the transport write what this frame sent (the late per-frame callback).
  void Flush();

  ClientCallbacks callbacks;
  void SetAuthenticator(Authenticator* authenticator);
  Authenticator* authenticator() const { return authenticator_.get(); }

  // The local clock in seconds; by default the engine's unscaled frame time.
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
  double localTime() const { return clock_(); }
  // The network clock: the estimated server clock minus timelineBuffer (a host client reads
  // its server's clock).
  double time() const;
  double rtt() const { return estimator_.rtt(); }
  double timelineBuffer = kDefaultTimelineBuffer;
  double pingInterval = kDefaultPingInterval;

  void RegisterTemplate(AssetId assetId, engine::Template objectTemplate);
  void UnregisterTemplate(AssetId assetId) { templates_.erase(assetId); }
  bool HasTemplate(AssetId assetId) const { return templates_.contains(assetId); }

  // Message handlers. A handler of a message id the package uses itself is refused.
  template <NetworkMessage T>
  bool RegisterHandler(std::function<void(const T&)> handler, bool requireAuthentication = true) {
    return handlers_.RegisterUser<T>([handler = std::move(handler)](ServerConnection&, const T& message) { handler(message); },
                                     requireAuthentication);
  }
  template <NetworkMessage T>
  void UnregisterHandler() {
    handlers_.UnregisterUser<T>();
  }
  // Sends on the connection; false when there is none or the message cannot be encoded.
  template <NetworkMessage T>
  bool Send(const T& message) {
    return connection_ != nullptr && connection_->Send(message);
  }

  // This client's player object, nullptr when it has none.
  NetworkObject* localPlayer() const { return localPlayer_.get(); }
  NetworkObject* FindSpawned(std::uint32_t netId) const override;
  const std::unordered_map<std::uint32_t, NetworkObject*>& spawned() const { return spawned_; }

 private:
  friend class Authenticator;
  friend class NetworkedComponent;
  friend class ServerConnection;
  friend class NetworkObject;
  friend class NetworkManager;
  friend class ClientProcessScope;
  friend class NetworkServer;

  enum class State { Idle, Connecting, Connected, Stopped };

  void RegisterProtocolHandlers();
  void OnTransportConnected();
  void OnTransportData(std::span<const std::uint8_t> data);
  void DropAfterBadData(const char* why);
  void Close(const std::string& error);
  void SendPing();

  // Authenticator verdicts.
  void Accept();
  void Reject();

  bool SendCommand(std::uint32_t netId, std::uint8_t componentIndex, std::uint16_t callId, std::span<const std::uint8_t> payload);

  void OnSpawn(const SpawnMessage& message);
  void OnHostSpawn(const SpawnMessage& message);
  // Runs the client start (and the local player's) of an object whose state is in place.
  void StartReplica(NetworkObject& identity);
  void OnState(const EntityStateMessage& message);
  void OnRpc(const RpcMessage& message);
  void OnNotReady();
  // Runs the replica's stop callbacks and forgets it (it is destroyed by the caller, or already).
  void ForgetReplica(NetworkObject& identity);
  void DestroyReplica(NetworkObject& identity);
  void DestroyAllReplicas();
  void OnIdentityDestroyed(NetworkObject& identity) { ForgetReplica(identity); }
  void ReceiveFromServer(std::span<const std::uint8_t> message) { hostInbox_.emplace_back(message.begin(), message.end()); }
  void OnHostClosed();

  static inline NetworkClient* active_ = nullptr;

  std::unique_ptr<ClientTransport> transport_;
  State state_ = State::Idle;
  std::unique_ptr<ServerConnection> connection_;
  std::function<double()> clock_;
  engine::Ref<Authenticator> authenticator_;
  MessageHandlers<ServerConnection> handlers_;
  std::map<AssetId, engine::Template> templates_;
  std::unordered_map<std::uint32_t, NetworkObject*> spawned_;
  engine::Ref<NetworkObject> localPlayer_;
  NetworkClockEstimator estimator_;
  double lastPingAt_ = 0;
  std::vector<TransportEvent> events_;
  NetworkServer* hostServer_ = nullptr;
  std::deque<std::vector<std::uint8_t>> hostInbox_;
};

}  // namespace net
