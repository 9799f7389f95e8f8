#pragma once

#include <cstdint>

namespace net {

class NetworkedComponent;
class NetworkReader;
class NetworkWriter;

// What the class object needs of each of its synchronized fields: write the value, and read a
// received one and apply it (with the field's change hook). A field learns its class object
// and its dirty bit when the class registers it (NetworkedComponent::SyncFields).
class SyncFieldBase {
 public:
  SyncFieldBase() = default;
  SyncFieldBase(const SyncFieldBase&) = delete;
  SyncFieldBase& operator=(const SyncFieldBase&) = delete;
  virtual ~SyncFieldBase() = default;

  virtual void Write(NetworkWriter& writer) const = 0;
  // Reads the received value, stores it and, when it differs from the held one, calls the
  // change hook with (old, new) at once. False when the value does not read.
  virtual bool ReadAndApply(NetworkReader& reader) = 0;

  bool registered() const { return owner_ != nullptr; }
  std::uint8_t bit() const { return bit_; }

 protected:
  NetworkedComponent* owner() const { return owner_; }

 private:
  friend class NetworkedComponent;
  NetworkedComponent* owner_ = nullptr;
  std::uint8_t bit_ = 0;
};

}  // namespace net
