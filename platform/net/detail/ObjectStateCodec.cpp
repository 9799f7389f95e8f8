/*
 * Writes and reads the synchronized state of one object: a mask whose bit i stands for behaviour
 * i, then, for each set bit in index order, a length byte and that behaviour's fields. Both ends
 * must therefore hold the same behaviours in the same order. Spawn and delta share this layout and
 * differ in the flag handed to each behaviour.
 */
#include "net/detail/ObjectStateCodec.h"

#include "net/NetworkedComponent.h"
#include "net/NetworkObject.h"

namespace net {

std::optional<ObjectStateCodec::UnwritableField> ObjectStateCodec::WriteSpawn(const NetworkObject& identity, std::uint64_t classObjects,
                                                                             NetworkWriter& writer) {
  return Write(identity, classObjects, true, writer);
}

std::optional<ObjectStateCodec::UnwritableField> ObjectStateCodec::WriteDelta(const NetworkObject& identity, std::uint64_t classObjects,
                                                                             NetworkWriter& writer) {
  return Write(identity, classObjects, false, writer);
}

std::optional<ObjectStateCodec::UnwritableField> ObjectStateCodec::Write(const NetworkObject& identity, std::uint64_t classObjects,
                                                                        bool initialState, NetworkWriter& writer) {
  const auto& behaviours = identity.behaviours();
  writer.WriteVarUInt(classObjects);
  for (std::size_t i = 0; i < behaviours.size(); ++i) {
    if ((classObjects & (std::uint64_t{1} << i)) == 0) continue;
    const std::size_t mark = writer.BeginBarrier();
    if (const std::optional<std::uint8_t> bit = behaviours[i]->SerializeSyncVars(writer, initialState)) {
      // The barrier is still open here, so the writer is left with an unfinished state.
      return UnwritableField{static_cast<std::uint8_t>(i), *bit};
    }
    writer.EndBarrier(mark);
  }
  return std::nullopt;
}

bool ObjectStateCodec::Read(NetworkObject& identity, NetworkReader& reader, bool initialState) {
  const auto& behaviours = identity.behaviours();
  std::uint64_t classObjects = 0;
  if (!reader.ReadVarUInt(classObjects)) return false;
  // Refuses a bit beyond the last behaviour: with 2 behaviours, mask 5 shifted by 2 leaves 1. The
  // size test comes first because shifting a 64-bit value by 64 is undefined.
  if (behaviours.size() < 64 && (classObjects >> behaviours.size()) != 0) return reader.Fail(ReadError::InvalidValue);
  for (std::size_t i = 0; i < behaviours.size(); ++i) {
    if ((classObjects & (std::uint64_t{1} << i)) == 0) continue;
    std::uint8_t barrier = 0;
    if (!reader.ReadByte(barrier)) return false;
    const std::size_t start = reader.position();
    if (!behaviours[i]->DeserializeSyncVars(reader, initialState)) return false;
    // The barrier holds only the low 8 bits of the length, so 300 bytes read must match 44.
    if (((reader.position() - start) & 0xFFu) != barrier) return reader.Fail(ReadError::InvalidValue);
  }
  return reader.ExpectEnd();
}

}  // namespace net
