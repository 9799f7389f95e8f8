#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Time.h"
#include "tween/Target.h"
#include "tween/Tween.h"
#include "tween/TweenHandle.h"

namespace tween {

// Owns the played tweens and advances them once per frame by the frame clock's scaled delta.
// A tween played during a frame first advances in the next frame, so it runs exactly the time
// that passes after it was played.
class TweenManager {
 public:
  explicit TweenManager(const engine::FrameClock& clock) : clock_(clock) {}
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // Takes the tween over and starts it; a null tween gives an empty handle.
  TweenHandle Play(std::unique_ptr<Tween> tween);
  // Advances every playing tween by the clock's current scaled delta; ended ones are dropped.
  // Completion actions and steps run inside this call and may play and kill tweens.
  void Tick();

  // Kills the active tweens whose target key is that of `target` (none when it has no key),
  // in the order they were played; with completion each jumps to its end (Tween::Complete).
  // Tweens played by the completions meanwhile are not killed. Returns how many were killed.
  // Tweens nested in a sequence belong to the sequence and are reached only through it.
  int Kill(const Target& target, bool complete = false);
  int KillAll(bool complete = false);
  bool IsTweening(const Target& target) const;
  std::size_t activeCount() const;

 private:
  struct Playing {
    std::shared_ptr<Tween> tween;
    std::int64_t playedInFrame;
  };
  template <class Match>
  int KillMatching(Match match, bool complete);

  const engine::FrameClock& clock_;
  std::vector<Playing> playing_;
  bool ticking_ = false;
};

}  // namespace tween
