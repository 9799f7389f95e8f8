#pragma once

#include <cmath>
#include <functional>
#include <type_traits>
#include <utility>

#include "net/NetworkedComponent.h"
#include "net/Serializer.h"
#include "net/detail/SyncFieldBase.h"

namespace net {

// Equality of the setter rule: by content for strings, by value for floating-point values
// (and NaN equals NaN, so a NaN field set to NaN stays clean), by tick value for date-times.
template <class T>
bool SyncValueEquals(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>) {
    return a == b || (std::isnan(a) && std::isnan(b));
  } else {
    return a == b;
  }
}

// A synchronized field of a networked class. Declared as a member, with its construction
// default and optionally its change hook, then registered by the class's constructor in bit
// order (NetworkedComponent::SyncFields):
//
//   net::SyncField<std::int16_t> tablePosition{-1, &TablePlayer::TablePositionHook};
//
// A hook that is a virtual member function dispatches virtually, so a derived class's
// override is what runs.
//
// Setter (Set, or assignment): a value equal to the held one changes nothing; otherwise the
// field takes it and its dirty bit is set; in host mode (the object is both the server's and
// this process's client's) the hook is then called with (old, new), unless the hook of the
// same field is already running on this object. A dedicated server and a pure client never
// run hooks from the setter.
//
// Applying a received value (client): the field takes it, and when it differs from the held
// one the hook is called with (old, new) at once.
template <Serializable T>
class SyncField final : public SyncFieldBase {
 public:
  using Hook = std::function<void(NetworkedComponent&, const T& oldValue, const T& newValue)>;

  SyncField() = default;
  SyncField(T initial) : value_(std::move(initial)) {}
  template <class Owner, class A, class B>
  SyncField(T initial, void (Owner::*hook)(A, B))
      : value_(std::move(initial)), hook_([hook](NetworkedComponent& behaviour, const T& oldValue, const T& newValue) {
          (static_cast<Owner&>(behaviour).*hook)(oldValue, newValue);
        }) {
    static_assert(std::is_base_of_v<NetworkedComponent, Owner>, "a hook is a member of the networked class");
  }

  const T& value() const { return value_; }
  operator const T&() const { return value_; }
  const T* operator->() const { return &value_; }

  void Set(const T& newValue) {
    if (SyncValueEquals(value_, newValue)) return;
    T oldValue = std::exchange(value_, newValue);
    NetworkedComponent* behaviour = owner();
    if (behaviour == nullptr) return;
    behaviour->SetSyncVarDirtyBit(bit());
    if (hook_ && behaviour->runsHooksOnSet() && behaviour->BeginHook(bit())) {
      hook_(*behaviour, oldValue, value_);
      behaviour->EndHook(bit());
    }
  }
  SyncField& operator=(const T& newValue) {
    Set(newValue);
    return *this;
  }

  void Write(NetworkWriter& writer) const override { Serializer<T>::Write(writer, value_); }
  bool ReadAndApply(NetworkReader& reader) override {
    T received{};
    if (!Serializer<T>::Read(reader, received)) return false;
    if (SyncValueEquals(value_, received)) return true;
    T oldValue = std::exchange(value_, std::move(received));
    if (hook_ && owner() != nullptr) hook_(*owner(), oldValue, value_);
    return true;
  }

 private:
  T value_{};
  Hook hook_;
};

}  // namespace net
