/*
 * Measures what one TweenManager tick costs, with many independent tweens and with a few long
 * sequences. Each benchmark fills a manager once, then every iteration advances the clock by a
 * sixtieth of a second and ticks. The durations are so long that no tween finishes, so the load
 * does not shrink during the run.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "tween/Sequence.h"
#include "tween/TweenManager.h"
#include "tween/Tweens.h"

namespace {

// One frame of a table with `count` cards moving and turning at once (two tweens per card).
void BM_TickRunningTweens(benchmark::State& state) {
  engine::Runtime runtime;
  engine::FrameClock& clock = runtime.clock();
  tween::TweenManager manager(clock);
  // Each card gets two tweens, so Arg(1000) makes 500 cards.
  const auto cards = static_cast<int>(state.range(0)) / 2;
  for (int i = 0; i < cards; ++i) {
    engine::RectTransform& rect = engine::CreateGameObject("card").transform();
    manager.Play(tween::Tweens::AnchorPos(rect, {100.0f + i, 50}, 1e9));
    manager.Play(tween::Tweens::LocalRotate(rect, {0, 0, 170}, 1e9));
  }
  for (auto _ : state) {
    clock.BeginFrame(1.0 / 60);
    manager.Tick();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TickRunningTweens)->Arg(1000);

// One frame of nine deal-like sequences of 27 entries each, mid-way.
void BM_TickDealSequences(benchmark::State& state) {
  engine::Runtime runtime;
  engine::FrameClock& clock = runtime.clock();
  tween::TweenManager manager(clock);
  engine::RectTransform& flying = engine::CreateGameObject("flying").transform();
  for (int table = 0; table < 9; ++table) {
    auto sequence = std::make_unique<tween::Sequence>();
    for (int flight = 0; flight < 9; ++flight) {
      // Three entries per flight times nine flights gives the 27. The callback keeps a reference
      // to the shared object, which must outlive the sequences.
      sequence->AppendCallback([&flying] { flying.SetAnchoredPosition({0, 0}); });
      sequence->Append(tween::Tweens::Move(flying, {10.0f * flight, 100}, 1e8));
      sequence->AppendCallback([] {});
    }
    manager.Play(std::move(sequence));
  }
  for (auto _ : state) {
    clock.BeginFrame(1.0 / 60);
    manager.Tick();
  }
}
BENCHMARK(BM_TickDealSequences);

}  // namespace

BENCHMARK_MAIN();
