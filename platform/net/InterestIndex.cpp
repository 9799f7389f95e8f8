/*
 * Records which match group objects and connections are in, who observes and who owns what, and
 * which objects wait to be sent. Each relation is stored at both ends, such as an object's
 * observers and a connection's observing set, and the methods change both ends together. Entries
 * appear when a relation first needs them; an object's goes once nothing holds it, while a
 * connection's stays until ForgetConnection. Lookups of unknown objects or connections yield null,
 * false or an empty list.
 */
#include "net/InterestIndex.h"

#include <algorithm>

namespace net {

namespace {

template <class T>
void EraseValue(std::vector<T*>& values, const T* value) {
  // Erasing shifts the rest down, so the remaining members keep their order.
  const auto it = std::find(values.begin(), values.end(), value);
  if (it != values.end()) values.erase(it);
}

template <class T, class Entry>
void LeaveGroup(std::unordered_map<Guid, std::vector<T*>>& groups, const T* member, Entry& entry) {
  // The flag and not the id tells membership, because an empty Guid is a usable group key here.
  if (!entry.grouped) return;
  const auto group = groups.find(entry.group);
  if (group != groups.end()) {
    EraseValue(group->second, member);
    // Empty groups go, so Groups() names just the matches that still have a member.
    if (group->second.empty()) groups.erase(group);
  }
  entry.grouped = false;
  entry.group = Guid();
}

// To the end of the group of `match`, from the group it was in; nothing when it is there already.
template <class T, class Entry>
void JoinGroup(std::unordered_map<Guid, std::vector<T*>>& groups, T* member, Entry& entry, const Guid& match) {
  if (entry.grouped && entry.group == match) return;
  LeaveGroup(groups, member, entry);
  entry.grouped = true;
  entry.group = match;
  groups[match].push_back(member);
}

// The entry of `key`, or nullptr; const when the map is.
template <class Map, class Key>
auto* FindIn(Map& entries, const Key* key) {
  const auto it = entries.find(key);
  return it == entries.end() ? nullptr : &it->second;
}

// One shared list per type, since the lookups return references that must outlive the call.
template <class T>
const std::vector<T*>& Empty() {
  static const std::vector<T*> none;
  return none;
}

}  // namespace

InterestIndex::ObjectEntry* InterestIndex::Find(const NetworkObject& object) { return FindIn(objects_, &object); }
const InterestIndex::ObjectEntry* InterestIndex::Find(const NetworkObject& object) const { return FindIn(objects_, &object); }
InterestIndex::ConnectionEntry* InterestIndex::Find(const ClientConnection& connection) { return FindIn(connections_, &connection); }
const InterestIndex::ConnectionEntry* InterestIndex::Find(const ClientConnection& connection) const {
  return FindIn(connections_, &connection);
}

// Drops an entry without group, owner, observers or dirty mark, so an object that was only shown
// or owned for a while leaves nothing behind. A pointer to the entry may dangle afterwards.
void InterestIndex::Prune(const NetworkObject& object) {
  const auto it = objects_.find(&object);
  if (it == objects_.end()) return;
  const ObjectEntry& entry = it->second;
  if (!entry.grouped && entry.owner == nullptr && entry.observers.empty() && !entry.dirty) objects_.erase(it);
}

// Objects ----------------------------------------------------------------------------------

InterestIndex::ObjectKey InterestIndex::AddObject(NetworkObject& object, const Guid& match) {
  // The entry may be there already: Show and SetOwner create one for an object not yet added, and
  // adding it then only joins the group.
  ObjectEntry& entry = objects_[&object];
  if (!entry.grouped) JoinGroup(objectsByMatch_, &object, entry, match);
  // A grouped entry is never pruned: it lives until ForgetObject.
  return ObjectKey(&entry);
}

void InterestIndex::MoveObject(NetworkObject& object, const Guid& match) {
  if (ObjectEntry* entry = Find(object); entry != nullptr && entry->grouped) JoinGroup(objectsByMatch_, &object, *entry, match);
}

// Cuts the object out of each relation and returns those who observed it, in the order they were
// shown it. A second call finds no entry and returns an empty list.
std::vector<ClientConnection*> InterestIndex::ForgetObject(NetworkObject& object) {
  const auto it = objects_.find(&object);
  if (it == objects_.end()) return {};
  ObjectEntry& entry = it->second;
  std::vector<ClientConnection*> observers = std::move(entry.observers);
  for (ClientConnection* observer : observers) {
    if (ConnectionEntry* watching = Find(*observer)) watching->observing.erase(&object);
  }
  LeaveGroup(objectsByMatch_, &object, entry);
  // The queue holds pointers to the object and its entry, so its record must go before the entry
  // is erased. The flag saves the scan for objects not queued.
  if (entry.dirty) std::erase_if(dirty_, [&object](const Queued& queued) { return queued.object == &object; });
  if (ClientConnection* owner = entry.owner) {
    if (ConnectionEntry* owning = Find(*owner)) EraseValue(owning->owned, &object);
  }
  objects_.erase(it);
  return observers;
}

// An entry alone is not enough, since one can exist for an object that was only shown or owned.
bool InterestIndex::HasObject(const NetworkObject& object) const {
  const ObjectEntry* entry = Find(object);
  return entry != nullptr && entry->grouped;
}

// Connections ------------------------------------------------------------------------------

void InterestIndex::AddConnection(ClientConnection& connection, const Guid& match) {
  ConnectionEntry& entry = connections_[&connection];
  // A connection added twice keeps its first group; MoveConnection is the way to change it.
  if (!entry.grouped) JoinGroup(connectionsByMatch_, &connection, entry, match);
}

void InterestIndex::MoveConnection(ClientConnection& connection, const Guid& match) {
  if (ConnectionEntry* entry = Find(connection); entry != nullptr && entry->grouped) {
    JoinGroup(connectionsByMatch_, &connection, *entry, match);
  }
}

// Takes the connection out of its group and away from the objects it observes, but keeps its entry
// and its owned objects, so OwnedBy still answers until ForgetConnection.
void InterestIndex::DetachConnection(ClientConnection& connection) {
  ConnectionEntry* entry = Find(connection);
  if (entry == nullptr) return;
  LeaveGroup(connectionsByMatch_, &connection, *entry);
  for (NetworkObject* object : entry->observing) {
    if (ObjectEntry* seen = Find(*object)) EraseValue(seen->observers, &connection);
  }
  const std::vector<NetworkObject*> observed(entry->observing.begin(), entry->observing.end());
  entry->observing.clear();
  // Pruning waits until the connection has left the observer lists, as a remaining observer keeps
  // an entry alive.
  for (NetworkObject* object : observed) Prune(*object);
}

void InterestIndex::ForgetConnection(ClientConnection& connection) {
  DetachConnection(connection);
  ConnectionEntry* entry = Find(connection);
  if (entry == nullptr) return;
  // Moved out first, because erasing the connection destroys the list that the loop below walks.
  const std::vector<NetworkObject*> owned = std::move(entry->owned);
  connections_.erase(&connection);
  for (NetworkObject* object : owned) {
    if (ObjectEntry* held = Find(*object)) {
      held->owner = nullptr;
      Prune(*object);
    }
  }
}

bool InterestIndex::IsListed(const ClientConnection& connection) const {
  const ConnectionEntry* entry = Find(connection);
  return entry != nullptr && entry->grouped;
}

// Observer pairs ---------------------------------------------------------------------------

void InterestIndex::Show(NetworkObject& object, ClientConnection& connection) {
  ConnectionEntry& watching = connections_[&connection];
  // insert reports false for a pair already recorded, which keeps the observers free of
  // duplicates.
  if (!watching.observing.insert(&object).second) return;
  objects_[&object].observers.push_back(&connection);
}

void InterestIndex::Hide(NetworkObject& object, ClientConnection& connection) {
  ConnectionEntry* watching = Find(connection);
  if (watching == nullptr || watching->observing.erase(&object) == 0) return;
  if (ObjectEntry* seen = Find(object)) EraseValue(seen->observers, &connection);
  Prune(object);
}

bool InterestIndex::IsObserving(const ClientConnection& connection, const NetworkObject& object) const {
  const ConnectionEntry* entry = Find(connection);
  return entry != nullptr && entry->observing.contains(const_cast<NetworkObject*>(&object));
}

// Returns the live list: a Show or Hide of this object while walking it can invalidate the
// iteration, so copy it first in that case.
const std::vector<ClientConnection*>& InterestIndex::ObserversOf(const NetworkObject& object) const {
  const ObjectEntry* entry = Find(object);
  return entry != nullptr ? entry->observers : Empty<ClientConnection>();
}

const std::vector<ClientConnection*>& InterestIndex::ObserversOf(ObjectKey key) const {
  return key.entry_ != nullptr ? key.entry_->observers : Empty<ClientConnection>();
}

const std::unordered_set<NetworkObject*>& InterestIndex::ObservedBy(const ClientConnection& connection) const {
  static const std::unordered_set<NetworkObject*> none;
  const ConnectionEntry* entry = Find(connection);
  return entry != nullptr ? entry->observing : none;
}

// Owners -----------------------------------------------------------------------------------

void InterestIndex::SetOwner(NetworkObject& object, ClientConnection* owner) {
  ObjectEntry* entry = Find(object);
  ClientConnection* previous = entry != nullptr ? entry->owner : nullptr;
  if (previous == owner) return;
  // The previous owner lets go first, so the object is in at most one owned list.
  if (previous != nullptr) {
    if (ConnectionEntry* owning = Find(*previous)) EraseValue(owning->owned, &object);
  }
  if (owner != nullptr) {
    connections_[owner].owned.push_back(&object);
    objects_[&object].owner = owner;
  } else {
    // entry cannot be null here: the new owner is null and differs from the previous one, so a
    // previous owner was found in the entry.
    entry->owner = nullptr;
    Prune(object);
  }
}

ClientConnection* InterestIndex::OwnerOf(const NetworkObject& object) const {
  const ObjectEntry* entry = Find(object);
  return entry != nullptr ? entry->owner : nullptr;
}

const std::vector<NetworkObject*>& InterestIndex::OwnedBy(const ClientConnection& connection) const {
  const ConnectionEntry* entry = Find(connection);
  return entry != nullptr ? entry->owned : Empty<NetworkObject>();
}

// Groups -----------------------------------------------------------------------------------

const std::vector<NetworkObject*>& InterestIndex::ObjectsIn(const Guid& match) const {
  const auto it = objectsByMatch_.find(match);
  return it != objectsByMatch_.end() ? it->second : Empty<NetworkObject>();
}

const std::vector<ClientConnection*>& InterestIndex::ConnectionsIn(const Guid& match) const {
  const auto it = connectionsByMatch_.find(match);
  return it != connectionsByMatch_.end() ? it->second : Empty<ClientConnection>();
}

std::vector<Guid> InterestIndex::Groups() const {
  std::vector<Guid> groups;
  for (const auto& [match, members] : objectsByMatch_) groups.push_back(match);
  for (const auto& [match, members] : connectionsByMatch_) {
    // A match with both kinds of member is listed once: objects in A and B with connections in B
    // and C give three groups.
    if (!objectsByMatch_.contains(match)) groups.push_back(match);
  }
  return groups;
}

// State waiting to be sent -----------------------------------------------------------------

bool InterestIndex::MarkDirty(NetworkObject& object) { return MarkDirty(object, ObjectKey(Find(object))); }

bool InterestIndex::MarkDirty(NetworkObject& object, ObjectKey key) {
  ObjectEntry* entry = key.entry_;
  // An object is queued at most once: of two marks in a row the first returns true and the second
  // false. Objects outside a group are refused.
  if (entry == nullptr || !entry->grouped || entry->dirty) return false;
  entry->dirty = true;
  dirty_.push_back(Queued{&object, entry});
  return true;
}

bool InterestIndex::IsDirty(const NetworkObject& object) const {
  const ObjectEntry* entry = Find(object);
  return entry != nullptr && entry->dirty;
}

// A copy in the order of marking; the queue and the dirty flags stay as they are.
std::vector<NetworkObject*> InterestIndex::dirty() const {
  std::vector<NetworkObject*> objects;
  objects.reserve(dirty_.size());
  for (const Queued& queued : dirty_) objects.push_back(queued.object);
  return objects;
}

}  // namespace net
