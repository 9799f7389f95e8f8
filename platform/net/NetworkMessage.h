#pragma once

#include <concepts>
#include <cstdint>

#include "net/Serializer.h"
#include "net/StableHash.h"

namespace net {

// A network message: a type with a registered encoding (Serializer<T>) and a 16-bit id,
// conventionally StableHash::MessageId of the type's full name:
//   struct DisconnectMessage {
//     static constexpr std::uint16_t kMessageId = net::StableHash::MessageId("DisconnectMessage");
//     DisconnectReason reason;
//   };
// On the wire a message is its id (ushort) followed by its fields.
template <class T>
concept NetworkMessage = Serializable<T> && requires {
  { T::kMessageId } -> std::convertible_to<std::uint16_t>;
};

template <NetworkMessage T>
void PackMessage(NetworkWriter& writer, const T& message) {
  writer.WriteUInt16(T::kMessageId);
  Serializer<T>::Write(writer, message);
}

}  // namespace net
