/*
 * Ties a networked object to the server or client it is spawned in. Changes of visibility, match
 * id or component state are recorded here and then handed to the server, which rebuilds the
 * observers or marks the object for sending. Owner and observers are looked up in the server's
 * interest index rather than stored, so without a server they read as none. CollectBehaviours has
 * to run before the masks and the Invoke calls mean anything, since those walk behaviours_.
 */
#include "net/NetworkObject.h"

#include "engine/Log.h"
#include "net/NetworkedComponent.h"
#include "net/NetworkClient.h"
#include "net/MatchInterest.h"
#include "net/NetworkServer.h"

namespace net {

void NetworkObject::SetVisibility(Visibility visibility) {
  if (visibility_ == visibility) return;
  visibility_ = visibility;
  if (server_ != nullptr) server_->RebuildObservers(*this);
}

ClientConnection* NetworkObject::ownerConnection() const { return server_ != nullptr ? server_->interest().OwnerOf(*this) : nullptr; }

const std::vector<ClientConnection*>& NetworkObject::observers() const {
  static const std::vector<ClientConnection*> none;
  return server_ != nullptr ? server_->interest().ObserversOf(*this) : none;
}

bool NetworkObject::IsObservedBy(const ClientConnection& connection) const { return connection.IsObserving(*this); }

void NetworkObject::Awake() {
  if (const MatchInterest* match = GetComponent<MatchInterest>()) matchId_ = match->matchId();
}

void NetworkObject::OnDestroy() {
  if (server_ != nullptr) server_->OnIdentityDestroyed(*this);
  if (client_ != nullptr) client_->OnIdentityDestroyed(*this);
}

// The count is checked before anything is assigned, so a refused object keeps its previous list.
// The limit of 64 lets an index serve as a bit position in the 64-bit masks.
bool NetworkObject::CollectBehaviours() {
  std::vector<NetworkedComponent*> found = gameObject().GetComponents<NetworkedComponent>();
  if (found.size() > kMaxClassObjects) {
    engine::Log::Error("Networked object " + gameObject().name() + " has more than 64 networked classes");
    return false;
  }
  behaviours_ = std::move(found);
  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    behaviours_[i]->identity_ = this;
    behaviours_[i]->index_ = static_cast<std::uint8_t>(i);
  }
  return true;
}

void NetworkObject::OnBehaviourDirty() {
  if (server_ != nullptr) server_->OnIdentityDirty(*this);
}

// The new id is stored before the server is told, because the server reads matchId_ back from the
// object when it moves it between groups.
void NetworkObject::OnMatchIdChanged(const Guid& matchId) {
  if (matchId_ == matchId) return;
  matchId_ = matchId;
  if (server_ != nullptr) server_->OnMatchIdChanged(*this);
}

// Three class objects give binary 111. A full set of 64 is a separate case because shifting a
// 64-bit value by 64 is undefined.
std::uint64_t NetworkObject::AllBehavioursMask() const {
  return behaviours_.size() >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << behaviours_.size()) - 1;
}

std::uint64_t NetworkObject::OwnerOnlyMask() const {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    if (behaviours_[i]->syncMode == SyncMode::Owner) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

void NetworkObject::InvokeOnBehaviours(void (NetworkedComponent::*callback)()) {
  for (NetworkedComponent* behaviour : behaviours_) (behaviour->*callback)();
}

void NetworkObject::InvokeStartServer() { InvokeOnBehaviours(&NetworkedComponent::OnStartServer); }
void NetworkObject::InvokeStopServer() { InvokeOnBehaviours(&NetworkedComponent::OnStopServer); }
void NetworkObject::InvokeStartClient() { InvokeOnBehaviours(&NetworkedComponent::OnStartClient); }
void NetworkObject::InvokeStopClient() { InvokeOnBehaviours(&NetworkedComponent::OnStopClient); }
void NetworkObject::InvokeStartLocalPlayer() { InvokeOnBehaviours(&NetworkedComponent::OnStartLocalPlayer); }
void NetworkObject::InvokeStopLocalPlayer() { InvokeOnBehaviours(&NetworkedComponent::OnStopLocalPlayer); }

}  // namespace net
