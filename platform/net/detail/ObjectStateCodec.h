#pragma once

#include <cstdint>
#include <optional>

#include "net/NetworkReader.h"
#include "net/NetworkWriter.h"

namespace net {

class NetworkObject;

// The state of a networked object as it travels in spawn messages and state updates: a mask of
// the included class objects (variable-length unsigned, bit i for the class object of index i),
// then per included class object a 1-byte barrier holding its content length modulo 256 and
// the content (the class object's spawn or delta form).
class ObjectStateCodec {
 public:
  // The field whose value could not be written; the writer holds the reason.
  struct UnwritableField {
    std::uint8_t classObject;  // index of the class object on the networked object
    std::uint8_t bit;          // the field's bit in that class object

    friend bool operator==(const UnwritableField&, const UnwritableField&) = default;
  };

  // Write the state; on a value that cannot be written they stop and answer its field, and the
  // writer is failed: what it holds must not be sent.
  static std::optional<UnwritableField> WriteSpawn(const NetworkObject& identity, std::uint64_t classObjects, NetworkWriter& writer);
  static std::optional<UnwritableField> WriteDelta(const NetworkObject& identity, std::uint64_t classObjects, NetworkWriter& writer);
  // Applies the state to the object's class objects, hooks included. Fails for a class object
  // the object does not have, a section whose length disagrees with its barrier, or bytes left over.
  static bool Read(NetworkObject& identity, NetworkReader& reader, bool initialState);

 private:
  static std::optional<UnwritableField> Write(const NetworkObject& identity, std::uint64_t classObjects, bool initialState,
                                              NetworkWriter& writer);
};

}  // namespace net
