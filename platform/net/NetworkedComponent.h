#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "net/CallSignature.h"
#include "net/NetworkWriter.h"
#include "net/RemoteCallTable.h"
#include "net/Serializer.h"
#include "net/detail/SyncFieldBase.h"

namespace net {

class ClientConnection;
class NetworkObject;
class NetworkReader;

// Who receives a class object's state: every observer, or only the owning connection (the
// section is then never written for anyone else).
enum class SyncMode : std::uint8_t { Observers, Owner };

// Base of every networked class: a component beside a NetworkObject, one class object of
// the networked object, with its index in template order.
//
// Synchronized fields are SyncField members registered level by level: each class of the chain
// calls SyncFields once in its constructor with its own fields in declaration order; the base
// level's fields take bits 0, 1, ... and each derived level continues where its base stopped
// (at most 64 over all levels). State is written as the wire rules say:
//  - spawn form: every field, base level first, in bit order;
//  - delta form: the package's 8-byte mask of synchronized collections (always 0), then for
//    each level the whole dirty mask (variable-length unsigned) and those of its own fields
//    whose bit is set.
//
// Commands and remote calls are declared as constants (net::Command / net::Rpc), bound to
// handlers in the class's remoteCalls() table, and sent with SendCommand / SendRpc:
//
//   class TablePlayer : public net::NetworkedComponent {
//    public:
//     static constexpr net::Command<std::int16_t> kJoinTableCmd{"System.Void TablePlayer::JoinTableCmd(System.Int16)"};
//     TablePlayer() { SyncFields(nickname, tablePosition); }
//     net::SyncField<std::string> nickname;                                         // bit 0
//     net::SyncField<std::int16_t> tablePosition{-1, &TablePlayer::TablePositionHook};  // bit 1
//     void JoinTableCmd(std::int16_t seat) { SendCommand(kJoinTableCmd, seat); }
//     const net::RemoteCallTable& remoteCalls() const override {
//       static const net::RemoteCallTable table{net::RemoteCallTable::Bind<&TablePlayer::OnJoinTableCmd>(kJoinTableCmd)};
//       return table;
//     }
//    protected:
//     virtual void TablePositionHook(std::int16_t oldValue, std::int16_t newValue) {}
//    private:
//     void OnJoinTableCmd(std::int16_t seat, net::ClientConnection& sender);
//   };
//
// A class object whose syncMode is Owner (set by its template) is synchronized to the owning
// connection only.
class NetworkedComponent : public engine::Component {
 public:
  static constexpr double kDefaultSyncInterval = 0.1;
  static constexpr std::size_t kMaxSyncFields = 64;

  // Template settings.
  SyncMode syncMode = SyncMode::Observers;
  // Seconds between two deltas of this class object.
  double syncInterval = kDefaultSyncInterval;

  NetworkObject* networkObject() const { return identity_; }
  std::uint32_t netId() const;
  // Spawned on this process's server.
  bool isServer() const;
  // A replica on this process's client.
  bool isClient() const;
  // Client side: this client owns the object.
  bool isOwned() const;
  // Client side: the object is this client's player object.
  bool isLocalPlayer() const;
  // Server side: the owning connection; nullptr when there is none (also once it is gone).
  ClientConnection* ownerConnection() const;
  std::uint8_t componentIndex() const { return index_; }

  std::uint64_t syncVarDirtyBits() const { return dirtyBits_; }
  void SetSyncVarDirtyBit(std::uint8_t bit);
  void ClearAllDirtyBits() { dirtyBits_ = 0; }
  void ClearSyncVarDirtyBit(std::uint8_t bit) { dirtyBits_ &= ~(std::uint64_t{1} << bit); }
  std::size_t syncFieldCount() const { return fields_.size(); }

  // Writes the spawn or delta form. Stops at the first field whose value cannot be written and
  // answers its bit (the writer is then failed); nothing when all was written.
  std::optional<std::uint8_t> SerializeSyncVars(NetworkWriter& writer, bool initialState) const;
  // Applies field by field, calling each hook at once; false when the data does not read.
  bool DeserializeSyncVars(NetworkReader& reader, bool initialState);

  // The class's commands and remote calls; none by default.
  virtual const RemoteCallTable& remoteCalls() const;

  // For SyncField: the setter calls hooks only for an object that is both server's and client's.
  bool runsHooksOnSet() const;
  // Marks the hook of `bit` running; false when it already runs (a hook setting its own field).
  bool BeginHook(std::uint8_t bit);
  void EndHook(std::uint8_t bit) { runningHooks_ &= ~(std::uint64_t{1} << bit); }

 protected:
  // Registers one class level's synchronized fields, in bit order. Call it once in the
  // constructor of each class of the chain that has fields.
  template <class... Fields>
    requires(std::is_base_of_v<SyncFieldBase, Fields> && ...)
  void SyncFields(Fields&... fields) {
    RegisterLevel({static_cast<SyncFieldBase*>(&fields)...});
  }

  // Client: sends the command on this class object. Not sent (false, with a warning) when the
  // object is not a replica of a connected client, or when the command requires ownership and
  // this client does not own the object; not sent (with an error) when an argument cannot be
  // encoded.
  template <class... Args>
  bool SendCommand(const Command<Args...>& call, const std::type_identity_t<Args>&... args) const {
    NetworkWriter payload;
    (net::Write(payload, args), ...);
    return SendCommandPayload(call.signature, call.authority, payload);
  }
  // Server: sends the remote call to every observer of the object, the owner included. The
  // state changes made before it are sent first, so clients see both in the order they were made.
  template <class... Args>
  bool SendRpc(const Rpc<Args...>& call, const std::type_identity_t<Args>&... args) const {
    NetworkWriter payload;
    (net::Write(payload, args), ...);
    return SendRpcPayload(call.signature, payload);
  }

  // Lifecycle of the networked object, in addition to the component's own.
  virtual void OnStartServer() {}
  virtual void OnStopServer() {}
  // After the spawn state has been applied.
  virtual void OnStartClient() {}
  virtual void OnStopClient() {}
  virtual void OnStartLocalPlayer() {}
  virtual void OnStopLocalPlayer() {}

 private:
  friend class NetworkObject;
  friend class NetworkServer;

  void RegisterLevel(std::initializer_list<SyncFieldBase*> fields);
  bool SendCommandPayload(const CallSignature& signature, CommandAuthority authority, const NetworkWriter& payload) const;
  bool SendRpcPayload(const CallSignature& signature, const NetworkWriter& payload) const;

  NetworkObject* identity_ = nullptr;
  std::uint8_t index_ = 0;
  std::vector<SyncFieldBase*> fields_;
  // levelEnds_[k]: the number of fields up to and including level k.
  std::vector<std::uint8_t> levelEnds_;
  std::uint64_t dirtyBits_ = 0;
  std::uint64_t runningHooks_ = 0;
  double lastSyncTime_ = 0;
};

}  // namespace net
