#pragma once

#include "engine/Component.h"
#include "engine/Runtime.h"
#include "tween/TweenManager.h"

namespace tween {

// The component that ticks a runtime's tween manager in its per-frame callback. Each runtime
// has one, on an object kept across scene loads, made on first use.
class TweenDriver final : public engine::Component {
 public:
  explicit TweenDriver(const engine::FrameClock& clock) : manager_(clock) {}

  // The driver of `runtime`, or nullptr before the first use.
  static TweenDriver* Find(engine::Runtime& runtime);
  // The driver of `runtime`, made when it has none yet.
  static TweenDriver& Of(engine::Runtime& runtime);

  TweenManager& manager() { return manager_; }

 protected:
  void Update() override { manager_.Tick(); }

 private:
  TweenManager manager_;
};

}  // namespace tween
