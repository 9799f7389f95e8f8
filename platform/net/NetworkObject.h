#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "net/Guid.h"
#include "net/InterestIndex.h"
#include "net/detail/ObjectResolver.h"
#include "net/detail/ObjectStateCodec.h"
#include "net/Serializer.h"

namespace net {

class NetworkedComponent;
class NetworkClient;
class ClientConnection;
class NetworkServer;

// Identifies the template a networked object is made from, on both sides.
using AssetId = std::uint32_t;

// Default: the object is seen by the connections its interest gives it (its match); forced
// hidden: only by its owner.
enum class Visibility : std::uint8_t { Default, ForceHidden };

// Makes a scene object a networked object: its network id, its template's asset id, and its
// class objects (the NetworkBehaviours on the same object, in component order, which is the
// template's order and gives each its index).
//
// Server side it knows the owning connection and the observers; client side whether this
// client owns it and whether it is the client's player object. Destroying the object on the
// server destroys it on every client that observes it.
class NetworkObject final : public engine::Component {
 public:
  static constexpr std::size_t kMaxClassObjects = 64;

  NetworkObject() = default;
  explicit NetworkObject(AssetId assetId) : assetId_(assetId) {}

  // Unique for the server's lifetime; 0 until spawned.
  std::uint32_t netId() const { return netId_; }
  AssetId assetId() const { return assetId_; }
  void SetAssetId(AssetId assetId) { assetId_ = assetId; }

  bool isServer() const { return server_ != nullptr; }
  bool isClient() const { return client_ != nullptr; }
  bool isOwned() const { return isOwned_; }
  bool isLocalPlayer() const { return isLocalPlayer_; }
  // Server side: the owning connection, nullptr when none (and once it is gone).
  ClientConnection* ownerConnection() const;

  Visibility visibility() const { return visibility_; }
  // On a spawned object the observers are rebuilt at once.
  void SetVisibility(Visibility visibility);

  const std::vector<NetworkedComponent*>& behaviours() const { return behaviours_; }
  // Server side: the connections that have this object spawned.
  const std::vector<ClientConnection*>& observers() const;
  bool IsObservedBy(const ClientConnection& connection) const;
  // The match id of the object's MatchInterest, or the empty GUID without one.
  const Guid& matchId() const { return matchId_; }

  NetworkServer* server() const { return server_; }
  NetworkClient* client() const { return client_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  friend class NetworkedComponent;
  friend class NetworkClient;
  friend class MatchInterest;
  friend class NetworkServer;

  // Finds the class objects; false (with an error) when there are more than 64.
  bool CollectBehaviours();
  void OnBehaviourDirty();
  void OnMatchIdChanged(const Guid& matchId);
  std::uint64_t AllBehavioursMask() const;
  // Class objects whose state only the owner receives.
  std::uint64_t OwnerOnlyMask() const;

  void InvokeOnBehaviours(void (NetworkedComponent::*callback)());
  void InvokeStartServer();
  void InvokeStopServer();
  void InvokeStartClient();
  void InvokeStopClient();
  void InvokeStartLocalPlayer();
  void InvokeStopLocalPlayer();

  AssetId assetId_ = 0;
  std::uint32_t netId_ = 0;
  std::vector<NetworkedComponent*> behaviours_;
  Visibility visibility_ = Visibility::Default;
  Guid matchId_;

  // Server side.
  NetworkServer* server_ = nullptr;
  // Its place in the server's interest index while spawned.
  InterestIndex::ObjectKey interestKey_;
  // The field that kept the last spawn from being written: logged once, not for every connection.
  std::optional<ObjectStateCodec::UnwritableField> unwritableSpawn_;

  // Client side.
  NetworkClient* client_ = nullptr;
  bool isOwned_ = false;
  bool isLocalPlayer_ = false;
};

// A reference to a networked object: 4 bytes, its network id, 0 for none. A reader that knows
// no spawned object with that id gets none.
template <>
struct Serializer<engine::Ref<NetworkObject>> {
  static void Write(NetworkWriter& writer, const engine::Ref<NetworkObject>& value) { writer.WriteUInt32(value ? value->netId() : 0); }
  static bool Read(NetworkReader& reader, engine::Ref<NetworkObject>& value) {
    std::uint32_t netId = 0;
    if (!reader.ReadUInt32(netId)) return false;
    value = (netId != 0 && reader.objects() != nullptr) ? engine::Ref<NetworkObject>(reader.objects()->FindSpawned(netId)) : nullptr;
    return true;
  }
};

}  // namespace net
