#pragma once

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/Guid.h"

namespace net {

class ClientConnection;
class NetworkObject;

// Who sees which object on a server: the one place that holds the observer pairs (object ->
// connections that have it spawned, mirrored as connection -> objects), the owners, the match
// groups (spawned objects and ready connections by match id) and the objects whose state waits
// to be sent. The server decides what to show and sends the messages; the index only keeps the
// relations consistent, so that no operation can leave one side of a pair behind.
//
// It never dereferences the objects and connections it is given: they are keys. Orders are
// kept where the server sends in them (observers, owned objects and group members in the
// order they were added).
class InterestIndex {
  struct ObjectEntry;

 public:
  // A spawned object's place in the index, valid from AddObject until ForgetObject: the calls
  // made for an object many times a game (a change queued, a call to its observers) take it and
  // look nothing up. A default one names no object.
  class ObjectKey {
   public:
    ObjectKey() = default;

   private:
    friend class InterestIndex;
    explicit ObjectKey(ObjectEntry* entry) : entry_(entry) {}
    ObjectEntry* entry_ = nullptr;
  };

  // Objects ---------------------------------------------------------------------------------
  // A spawned object enters the group of `match` (at its end); its key.
  ObjectKey AddObject(NetworkObject& object, const Guid& match);
  // The object leaves its group for the end of the group of `match`.
  void MoveObject(NetworkObject& object, const Guid& match);
  // The object leaves the index: its group, its owner, the dirty list and every observer pair.
  // Returns the connections that observed it, in order.
  std::vector<ClientConnection*> ForgetObject(NetworkObject& object);
  // In a group: spawned and not forgotten.
  bool HasObject(const NetworkObject& object) const;

  // Connections -----------------------------------------------------------------------------
  // A ready connection enters the group of `match` (at its end).
  void AddConnection(ClientConnection& connection, const Guid& match);
  // A listed connection moves to the end of the group of `match`; none when it is there already.
  void MoveConnection(ClientConnection& connection, const Guid& match);
  // The connection leaves its group and observes nothing; what it owns stays its own.
  void DetachConnection(ClientConnection& connection);
  // DetachConnection, and whatever it owns becomes ownerless: the connection leaves no trace.
  void ForgetConnection(ClientConnection& connection);
  bool IsListed(const ClientConnection& connection) const;

  // Observer pairs --------------------------------------------------------------------------
  void Show(NetworkObject& object, ClientConnection& connection);
  void Hide(NetworkObject& object, ClientConnection& connection);
  bool IsObserving(const ClientConnection& connection, const NetworkObject& object) const;
  const std::vector<ClientConnection*>& ObserversOf(const NetworkObject& object) const;
  const std::vector<ClientConnection*>& ObserversOf(ObjectKey key) const;
  const std::unordered_set<NetworkObject*>& ObservedBy(const ClientConnection& connection) const;

  // Owners ----------------------------------------------------------------------------------
  // `owner` may be nullptr (no owner). An object need not be spawned to have one.
  void SetOwner(NetworkObject& object, ClientConnection* owner);
  ClientConnection* OwnerOf(const NetworkObject& object) const;
  const std::vector<NetworkObject*>& OwnedBy(const ClientConnection& connection) const;

  // Groups ----------------------------------------------------------------------------------
  const std::vector<NetworkObject*>& ObjectsIn(const Guid& match) const;
  const std::vector<ClientConnection*>& ConnectionsIn(const Guid& match) const;
  // The match ids that have a member (an emptied group is gone).
  std::vector<Guid> Groups() const;

  // State waiting to be sent ----------------------------------------------------------------
  // Who a queued object's state goes to, as the index holds it at the moment of its send.
  struct Audience {
    ClientConnection* owner;
    const std::vector<ClientConnection*>& observers;
  };
  // Queues a spawned object once; false when it is queued already or not in the index.
  bool MarkDirty(NetworkObject& object);
  // The same for the object `key` was given for.
  bool MarkDirty(NetworkObject& object, ObjectKey key);
  bool IsDirty(const NetworkObject& object) const;
  // The queued objects in order (a copy).
  std::vector<NetworkObject*> dirty() const;
  // Calls `stillDirty(object, audience)` for each queued object in order (also for those queued
  // meanwhile) and keeps queued only those it returns true for. The queue holds each object's
  // entry, so a send looks nothing up. `stillDirty` may queue objects but must not forget any.
  template <class StillDirty>
  void SweepDirty(StillDirty&& stillDirty) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < dirty_.size(); ++i) {
      const Queued queued = dirty_[i];
      if (stillDirty(*queued.object, Audience{queued.entry->owner, queued.entry->observers})) {
        dirty_[kept++] = queued;
      } else {
        queued.entry->dirty = false;
      }
    }
    dirty_.resize(kept);
  }

  // How many objects and connections the index holds anything for.
  std::size_t objectCount() const { return objects_.size(); }
  std::size_t connectionCount() const { return connections_.size(); }

 private:
  struct ObjectEntry {
    std::vector<ClientConnection*> observers;
    ClientConnection* owner = nullptr;
    bool grouped = false;
    Guid group;
    bool dirty = false;
  };
  struct ConnectionEntry {
    std::unordered_set<NetworkObject*> observing;
    std::vector<NetworkObject*> owned;
    bool grouped = false;  // listed: ready
    Guid group;
  };

  ObjectEntry* Find(const NetworkObject& object);
  const ObjectEntry* Find(const NetworkObject& object) const;
  ConnectionEntry* Find(const ClientConnection& connection);
  const ConnectionEntry* Find(const ClientConnection& connection) const;
  // Erases the object's entry once it holds nothing. A connection's entry stays until the
  // connection is forgotten: its set of observed objects keeps its storage while it lives.
  void Prune(const NetworkObject& object);

  std::unordered_map<const NetworkObject*, ObjectEntry> objects_;
  std::unordered_map<const ClientConnection*, ConnectionEntry> connections_;
  std::unordered_map<Guid, std::vector<NetworkObject*>> objectsByMatch_;
  std::unordered_map<Guid, std::vector<ClientConnection*>> connectionsByMatch_;
  // A queued object with its entry: entries keep their address until erased (a node map), and a
  // queued entry is erased only by ForgetObject, which unqueues it first.
  struct Queued {
    NetworkObject* object;
    ObjectEntry* entry;
  };
  std::vector<Queued> dirty_;
};

}  // namespace net
