/*
 * Keeps played tweens in play order, advances them on each tick and drops the ended ones. A kill
 * only changes a tween's state; its entry stays listed until the sweep that closes a tick, so
 * queries test for activity rather than presence. Completion actions may call back into playing
 * and killing, so the loops that run them go by index or over a separate list of pointers.
 */
#include "tween/TweenManager.h"

#include <algorithm>

namespace tween {

TweenHandle TweenManager::Play(std::unique_ptr<Tween> tween) {
  if (!tween) return {};
  std::shared_ptr<Tween> played(std::move(tween));
  playing_.push_back(Playing{played, clock_.frameCount()});
  return TweenHandle(played);
}

void TweenManager::Tick() {
  // A completion action that calls Tick again returns here, so the list is not swept under the
  // running loop.
  if (ticking_) return;
  ticking_ = true;
  const std::int64_t frame = clock_.frameCount();
  const double delta = clock_.deltaTime();
  // Tweens played by this tick's completions wait for the next one.
  const std::size_t count = playing_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (playing_[i].playedInFrame == frame) continue;
    std::shared_ptr<Tween> tween = playing_[i].tween;  // the list may grow meanwhile
    // The sum may pass the duration: at 0.9 of 1.0 seconds a delta of 0.2 gives 1.1, which
    // AdvanceTo clamps to 1.0 for display and takes as completion.
    if (tween->IsActive()) tween->AdvanceTo(tween->elapsed() + delta);
  }
  std::erase_if(playing_, [](const Playing& entry) { return !entry.tween->IsActive(); });
  ticking_ = false;
}

template <class Match>
int TweenManager::KillMatching(Match match, bool complete) {
  // Collected first because completions may append to playing_, which would invalidate an
  // iteration over it.
  std::vector<std::shared_ptr<Tween>> chosen;
  for (const Playing& entry : playing_) {
    if (entry.tween->IsActive() && match(*entry.tween)) chosen.push_back(entry.tween);
  }
  int killed = 0;
  for (const auto& tween : chosen) {
    if (!tween->IsActive()) continue;  // ended by an earlier one's completion
    if (complete) {
      tween->Complete();
    } else {
      tween->Kill();
    }
    ++killed;
  }
  return killed;
}

int TweenManager::Kill(const Target& target, bool complete) {
  // Without this check an unset target would equal the null key of every tween played without a
  // target and kill them all.
  if (!target.IsSet()) return 0;
  return KillMatching([&](const Tween& tween) { return tween.target() == target; }, complete);
}

int TweenManager::KillAll(bool complete) {
  return KillMatching([](const Tween&) { return true; }, complete);
}

bool TweenManager::IsTweening(const Target& target) const {
  if (!target.IsSet()) return false;
  return std::any_of(playing_.begin(), playing_.end(),
                     [&](const Playing& entry) { return entry.tween->IsActive() && entry.tween->target() == target; });
}

std::size_t TweenManager::activeCount() const {
  return static_cast<std::size_t>(
      std::count_if(playing_.begin(), playing_.end(), [](const Playing& entry) { return entry.tween->IsActive(); }));
}

}  // namespace tween
