#pragma once

#include <cstdint>

namespace net {

class NetworkObject;

// Finds the spawned networked object with a network id, for readers of object references.
class ObjectResolver {
 public:
  virtual ~ObjectResolver() = default;
  // The live spawned object with this id, or nullptr.
  virtual NetworkObject* FindSpawned(std::uint32_t netId) const = 0;
};

}  // namespace net
