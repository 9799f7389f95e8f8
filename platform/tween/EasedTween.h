#pragma once

#include "tween/Ease.h"
#include "tween/Tween.h"

namespace tween {

// A tween that moves one value from its start to its end along an ease.
class EasedTween : public Tween {
 public:
  Ease ease() const { return ease_; }
  EasedTween& SetEase(Ease ease);

 protected:
  EasedTween(double duration, Target target) : Tween(duration, std::move(target)) {}

  // Writes the value at eased progress `progress`; 1 writes the end value exactly.
  virtual void Apply(float progress) = 0;

 private:
  void OnAdvance(double time) final;

  Ease ease_ = kDefaultEase;
};

}  // namespace tween
