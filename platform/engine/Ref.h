#pragma once

#include <cstdlib>
#include <memory>
#include <type_traits>

#include "engine/Log.h"
#include "engine/Object.h"

namespace engine {

// A weak handle to an engine object: its bool test fails once the object is destroyed, even
// while the handle is still held. Dereferencing an absent Ref is a programming error.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {
    if (object != nullptr && object->IsAlive()) {
      object_ = object;
      life_ = object->lifeToken();
    }
  }
  Ref(T& object) : Ref(&object) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : object_(other.rawUnchecked()), life_(other.token()) {}

  explicit operator bool() const { return object_ != nullptr && life_ && life_->alive; }
  // The object while it is alive, nullptr once destroyed.
  T* get() const { return *this ? object_ : nullptr; }
  T* operator->() const { return get(); }
  // Stops the program on an absent or destroyed object rather than reading freed state.
  T& operator*() const {
    T* object = get();
    if (object == nullptr) {
      Log::Error("An absent or destroyed object was dereferenced through a Ref");
      std::abort();
    }
    return *object;
  }

  void Reset() {
    object_ = nullptr;
    life_.reset();
  }

  // Identity comparison; a destroyed object still compares equal to itself.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const void*>(object_) == static_cast<const void*>(other.rawUnchecked());
  }
  bool operator==(const T* other) const { return object_ == other; }

  template <class U>
  Ref<U> Cast() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

  // For conversions and identity only; never dereference without testing liveness.
  T* rawUnchecked() const { return object_; }
  const std::shared_ptr<LifeToken>& token() const { return life_; }

 private:
  T* object_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace engine
