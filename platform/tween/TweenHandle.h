#pragma once

#include <memory>

#include "tween/Tween.h"

namespace tween {

// A weak handle to a played tween: it tells whether the tween still runs and kills it.
// Safe at any time, also after the tween has ended and been dropped by its manager.
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::weak_ptr<Tween> tween) : tween_(std::move(tween)) {}

  bool IsActive() const;
  // Kills the tween; with completion it jumps to its end first (see Tween::Complete).
  void Kill(bool complete = false);
  void Reset() { tween_.reset(); }
  // The tween while its manager keeps it, or nullptr.
  std::shared_ptr<Tween> Lock() const { return tween_.lock(); }

 private:
  std::weak_ptr<Tween> tween_;
};

}  // namespace tween
