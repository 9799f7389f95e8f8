#pragma once

#include <cstdint>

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
  static void WriteSpawn(const NetworkObject& identity, std::uint64_t classObjects, NetworkWriter& writer);
  static void WriteDelta(const NetworkObject& identity, std::uint64_t classObjects, NetworkWriter& writer);
  // Applies the state to the object's class objects, hooks included. Fails for a class object
  // the object does not have, a section whose length disagrees with its barrier, or bytes left over.
  static bool Read(NetworkObject& identity, NetworkReader& reader, bool initialState);

 private:
  static void Write(const NetworkObject& identity, std::uint64_t classObjects, bool initialState, NetworkWriter& writer);
};

}  // namespace net
