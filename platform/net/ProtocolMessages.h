#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "net/NetworkMessage.h"

// The networking package's own messages. Their ids are reserved: a handler of another message
// type with one of these ids is refused.
namespace net {

// Client to server: the client has the scenes it needs and may receive objects.
struct ReadyMessage {
  static constexpr std::uint16_t kMessageId = StableHash::MessageId("net.ReadyMessage");
};
// Server to client: the client is no longer ready; it drops every object it holds.
struct NotReadyMessage {
  static constexpr std::uint16_t kMessageId = StableHash::MessageId("net.NotReadyMessage");
};
// Client to server: the client asks for a player object (refused unless the server's owner
// decides otherwise; players are created by the server).
struct AddPlayerMessage {
  static constexpr std::uint16_t kMessageId = StableHash::MessageId("net.AddPlayerMessage");
};

// Server to client: a networked object appears. Flags: bit 0 the client owns it, bit 1 it is
// the client's player object. The state is the spawn form of the class objects the client may
// see (a mask of class-object indexes, then one barrier section each).
struct SpawnMessage {
  static constexpr std::uint16_t kMessageId = StableHash::MessageId("net.SpawnMessage");
  static constexpr std::uint8_t kOwnedFlag = 1;
  static constexpr std::uint8_t kLocalPlayerFlag = 2;
  std::uint32_t netId = 0;
  std::uint32_t assetId = 0;
  std::uint8_t flags = 0;
  std::span<const std::uint8_t> state;
};
// Server to client, about one object: it was destroyed on the server, or the client no longer
// observes it.
template <std::uint16_t Id>
struct ObjectMessage {
  static constexpr std::uint16_t kMessageId = Id;
  std::uint32_t netId = 0;
};
using ObjectDestroyMessage = ObjectMessage<StableHash::MessageId("net.ObjectDestroyMessage")>;
using ObjectHideMessage = ObjectMessage<StableHash::MessageId("net.ObjectHideMessage")>;
// Server to client: changed fields of the object's class objects (delta form).
struct EntityStateMessage {
  static constexpr std::uint16_t kMessageId = StableHash::MessageId("net.EntityStateMessage");
  std::uint32_t netId = 0;
  std::span<const std::uint8_t> state;
};

// A command (client to server) or remote call (server to client): the object's network id, the
// class object's index, the call's 16-bit id and the arguments as a byte block.
template <std::uint16_t Id>
struct CallMessage {
  static constexpr std::uint16_t kMessageId = Id;
  std::uint32_t netId = 0;
  std::uint8_t componentIndex = 0;
  std::uint16_t callId = 0;
  std::span<const std::uint8_t> payload;
};
using CommandMessage = CallMessage<StableHash::MessageId("net.CommandMessage")>;
using RpcMessage = CallMessage<StableHash::MessageId("net.RpcMessage")>;

// Clock synchronization: the client's clock when it asked, and the server's when it answered.
struct PingMessage {
  static constexpr std::uint16_t kMessageId = StableHash::MessageId("net.PingMessage");
  double clientTime = 0;
};
struct PongMessage {
  static constexpr std::uint16_t kMessageId = StableHash::MessageId("net.PongMessage");
  double clientTime = 0;
  double serverTime = 0;
};

inline constexpr std::uint16_t kProtocolMessageIds[] = {
    ReadyMessage::kMessageId,       NotReadyMessage::kMessageId,  AddPlayerMessage::kMessageId,
    SpawnMessage::kMessageId,       ObjectDestroyMessage::kMessageId, ObjectHideMessage::kMessageId,
    EntityStateMessage::kMessageId, CommandMessage::kMessageId,   RpcMessage::kMessageId,
    PingMessage::kMessageId,        PongMessage::kMessageId,
};

constexpr bool IsProtocolMessageId(std::uint16_t id) {
  for (std::uint16_t reserved : kProtocolMessageIds) {
    if (reserved == id) return true;
  }
  return false;
}

namespace protocol_detail {

// Reads a network id (variable-length unsigned) that must fit 32 bits.
inline bool ReadNetId(NetworkReader& reader, std::uint32_t& netId) {
  std::uint64_t raw = 0;
  if (!reader.ReadVarUInt(raw)) return false;
  if (raw > 0xFFFFFFFFu) return reader.Fail(ReadError::InvalidValue);
  netId = static_cast<std::uint32_t>(raw);
  return true;
}
inline bool ReadRequiredBlock(NetworkReader& reader, std::span<const std::uint8_t>& bytes) {
  std::optional<std::span<const std::uint8_t>> block;
  if (!reader.ReadBlock(block)) return false;
  if (!block) return reader.Fail(ReadError::InvalidValue);
  bytes = *block;
  return true;
}

template <class Empty>
struct EmptySerializer {
  static void Write(NetworkWriter&, const Empty&) {}
  static bool Read(NetworkReader& reader, Empty&) { return reader.ok(); }
};

}  // namespace protocol_detail

template <>
struct Serializer<ReadyMessage> : protocol_detail::EmptySerializer<ReadyMessage> {};
template <>
struct Serializer<NotReadyMessage> : protocol_detail::EmptySerializer<NotReadyMessage> {};
template <>
struct Serializer<AddPlayerMessage> : protocol_detail::EmptySerializer<AddPlayerMessage> {};
template <std::uint16_t Id>
struct Serializer<ObjectMessage<Id>> {
  static void Write(NetworkWriter& writer, const ObjectMessage<Id>& message) { writer.WriteVarUInt(message.netId); }
  static bool Read(NetworkReader& reader, ObjectMessage<Id>& message) { return protocol_detail::ReadNetId(reader, message.netId); }
};
template <std::uint16_t Id>
struct Serializer<CallMessage<Id>> {
  static void Write(NetworkWriter& writer, const CallMessage<Id>& call) {
    writer.WriteVarUInt(call.netId);
    writer.WriteByte(call.componentIndex);
    writer.WriteUInt16(call.callId);
    writer.WriteBlock(call.payload);
  }
  static bool Read(NetworkReader& reader, CallMessage<Id>& call) {
    return protocol_detail::ReadNetId(reader, call.netId) && reader.ReadByte(call.componentIndex) && reader.ReadUInt16(call.callId) &&
           protocol_detail::ReadRequiredBlock(reader, call.payload);
  }
};

template <>
struct Serializer<SpawnMessage> {
  static void Write(NetworkWriter& writer, const SpawnMessage& message) {
    writer.WriteVarUInt(message.netId);
    writer.WriteUInt32(message.assetId);
    writer.WriteByte(message.flags);
    writer.WriteBlock(message.state);
  }
  static bool Read(NetworkReader& reader, SpawnMessage& message) {
    return protocol_detail::ReadNetId(reader, message.netId) && reader.ReadUInt32(message.assetId) &&
           reader.ReadByte(message.flags) && protocol_detail::ReadRequiredBlock(reader, message.state);
  }
};
template <>
struct Serializer<EntityStateMessage> {
  static void Write(NetworkWriter& writer, const EntityStateMessage& message) {
    writer.WriteVarUInt(message.netId);
    writer.WriteBlock(message.state);
  }
  static bool Read(NetworkReader& reader, EntityStateMessage& message) {
    return protocol_detail::ReadNetId(reader, message.netId) && protocol_detail::ReadRequiredBlock(reader, message.state);
  }
};
template <>
struct Serializer<PingMessage> {
  static void Write(NetworkWriter& writer, const PingMessage& message) { writer.WriteDouble(message.clientTime); }
  static bool Read(NetworkReader& reader, PingMessage& message) { return reader.ReadDouble(message.clientTime); }
};
template <>
struct Serializer<PongMessage> {
  static void Write(NetworkWriter& writer, const PongMessage& message) {
    writer.WriteDouble(message.clientTime);
    writer.WriteDouble(message.serverTime);
  }
  static bool Read(NetworkReader& reader, PongMessage& message) {
    return reader.ReadDouble(message.clientTime) && reader.ReadDouble(message.serverTime);
  }
};

}  // namespace net
