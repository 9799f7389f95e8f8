/*
 * Tracks which synchronized fields of a networked class changed, writes and reads their state, and
 * hands encoded commands and remote calls to the client or server. RegisterLevel gives a field its
 * bit, and that number then indexes the field list, the dirty mask and the running-hook mask.
 * Writing and reading walk the fields and level ends in the same order, so both sides must
 * register alike. The networked object is reached through identity_, which may be null; the
 * queries then answer 0, false or null.
 */
#include "net/NetworkedComponent.h"

#include <string>

#include "engine/Log.h"
#include "net/NetworkClient.h"
#include "net/NetworkObject.h"
#include "net/NetworkServer.h"

namespace net {

std::uint32_t NetworkedComponent::netId() const { return identity_ != nullptr ? identity_->netId() : 0; }
bool NetworkedComponent::isServer() const { return identity_ != nullptr && identity_->isServer(); }
bool NetworkedComponent::isClient() const { return identity_ != nullptr && identity_->isClient(); }
bool NetworkedComponent::isOwned() const { return identity_ != nullptr && identity_->isOwned(); }
bool NetworkedComponent::isLocalPlayer() const { return identity_ != nullptr && identity_->isLocalPlayer(); }
ClientConnection* NetworkedComponent::ownerConnection() const {
  return identity_ != nullptr ? identity_->ownerConnection() : nullptr;
}

void NetworkedComponent::SetSyncVarDirtyBit(std::uint8_t bit) {
  // Only the first change since the last send tells the object: the server queues it then and
  // keeps it queued while any of its class objects has a change not yet sent.
  const bool wasClean = dirtyBits_ == 0;
  // The one must be 64 bits wide, since shifting a plain int would be undefined for high bits;
  // `bit` has to stay below 64.
  dirtyBits_ |= std::uint64_t{1} << bit;
  if (wasClean && identity_ != nullptr) identity_->OnBehaviourDirty();
}

bool NetworkedComponent::runsHooksOnSet() const { return isServer() && isClient(); }

// After true the caller must call EndHook with the same bit. Until then a nested set of that field
// gets false here, so the caller can avoid endless recursion.
bool NetworkedComponent::BeginHook(std::uint8_t bit) {
  const std::uint64_t mask = std::uint64_t{1} << bit;
  if ((runningHooks_ & mask) != 0) return false;
  runningHooks_ |= mask;
  return true;
}

void NetworkedComponent::RegisterLevel(std::initializer_list<SyncFieldBase*> fields) {
  const std::size_t before = fields_.size();
  for (SyncFieldBase* field : fields) {
    // A field that already has an owner keeps its bit, so listing it twice does not use up a
    // second one.
    if (field->owner_ != nullptr) continue;
    if (fields_.size() >= kMaxSyncFields) {
      engine::Log::Error("A networked class has more than 64 synchronized fields; the rest are not synchronized");
      break;
    }
    field->owner_ = this;
    field->bit_ = static_cast<std::uint8_t>(fields_.size());
    fields_.push_back(field);
  }
  // A level that added nothing gets no entry and so no mask in the delta form. Levels of 2 and 1
  // fields give the ends 2 and 3.
  if (fields_.size() > before) levelEnds_.push_back(static_cast<std::uint8_t>(fields_.size()));
}

// Dirty bits are left set; clearing them is up to the caller.
std::optional<std::uint8_t> NetworkedComponent::SerializeSyncVars(NetworkWriter& writer, bool initialState) const {
  const auto write = [&writer](const SyncFieldBase& field) {
    field.Write(writer);
    // A failure sticks until Reset, so the writer must be ok on entry, or the first field written
    // is blamed for an older error.
    return writer.ok();
  };
  if (initialState) {
    for (const SyncFieldBase* field : fields_) {
      if (!write(*field)) return field->bit();
    }
    return std::nullopt;
  }
  writer.WriteUInt64(0);  // synchronized collections: none
  std::size_t begin = 0;
  for (const std::size_t end : levelEnds_) {
    // With ends 2 and 3 and bits 0 and 2 dirty, this writes 5, field 0, then 5 again, field 2.
    writer.WriteVarUInt(dirtyBits_);
    for (std::size_t i = begin; i < end; ++i) {
      if ((dirtyBits_ & (std::uint64_t{1} << i)) != 0 && !write(*fields_[i])) return fields_[i]->bit();
    }
    begin = end;
  }
  return std::nullopt;
}

// Fields applied before a failure keep their new values; nothing is rolled back.
bool NetworkedComponent::DeserializeSyncVars(NetworkReader& reader, bool initialState) {
  if (initialState) {
    for (SyncFieldBase* field : fields_) {
      if (!field->ReadAndApply(reader)) return false;
    }
    return true;
  }
  std::uint64_t collections = 0;
  if (!reader.ReadUInt64(collections)) return false;
  if (collections != 0) return reader.Fail(ReadError::InvalidValue);
  std::size_t begin = 0;
  for (const std::size_t end : levelEnds_) {
    std::uint64_t mask = 0;
    if (!reader.ReadVarUInt(mask)) return false;
    // With 3 fields a mask of 8 is refused. A full class skips the test because shifting by 64 is
    // undefined, and there every bit has a field.
    if (fields_.size() < 64 && (mask >> fields_.size()) != 0) return reader.Fail(ReadError::InvalidValue);
    for (std::size_t i = begin; i < end; ++i) {
      if ((mask & (std::uint64_t{1} << i)) != 0 && !fields_[i]->ReadAndApply(reader)) return false;
    }
    begin = end;
  }
  return true;
}

const RemoteCallTable& NetworkedComponent::remoteCalls() const {
  static const RemoteCallTable none;
  return none;
}

bool NetworkedComponent::SendCommandPayload(const CallSignature& signature, CommandAuthority authority, const NetworkWriter& payload) const {
  const std::string name(signature.name());
  if (!payload.ok()) {
    engine::Log::Error("Command " + name + " was not sent: an argument could not be encoded");
    return false;
  }
  NetworkClient* client = identity_ != nullptr ? identity_->client() : nullptr;
  if (client == nullptr || !client->isConnected()) {
    engine::Log::Warning("Command " + name + " was not sent: the object is not spawned on a connected client");
    return false;
  }
  if (authority == CommandAuthority::Owner && !isOwned()) {
    engine::Log::Warning("Command " + name + " was not sent: this client does not own the object");
    return false;
  }
  // A non-null client implies a non-null identity_, so it can be dereferenced here.
  return client->SendCommand(identity_->netId(), index_, signature.wireId(), payload.data());
}

bool NetworkedComponent::SendRpcPayload(const CallSignature& signature, const NetworkWriter& payload) const {
  const std::string name(signature.name());
  if (!payload.ok()) {
    engine::Log::Error("RPC " + name + " was not sent: an argument could not be encoded");
    return false;
  }
  NetworkServer* server = identity_ != nullptr ? identity_->server() : nullptr;
  if (server == nullptr) {
    engine::Log::Warning("RPC " + name + " was not sent: the object is not spawned on a server");
    return false;
  }
  server->SendRpc(*identity_, index_, signature.wireId(), payload.data());
  // True means the call was handed to the server, not that an observer received it.
  return true;
}

}  // namespace net
