// One frame of the real table scene ("PokerClient") with nine seated players in the middle of
// a game, laid out and drawn by the software renderer at 1080p: the typical frame, drawn over
// the last one (the renderer draws again only what changed; the target, under 4 ms), and the
// frame drawn whole; run headless as the client runs without a window (target under 0.2 ms);
// and the frame while the deal and the win animations run, headless and drawn. The table
// server of the scene runs in the same process (a table's tick: a few microseconds a frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "PokerSceneFixture.h"
#include "render/SurfaceRenderer.h"

namespace {

using scenetest::PokerSceneFixture;

constexpr double kFrame = 1.0 / 60;

pokertest::PokerTableOptions NineSeats() {
  pokertest::PokerTableOptions options;
  options.seats = 9;
  options.minPlayers = 9;
  options.maxTotalPlayers = 12;
  options.turnTime = 3600;
  return options;
}

// Eight opponents and the local player seated, the cards dealt and the betting under way.
std::unique_ptr<PokerSceneFixture> MidGame(benchmark::State& state) {
  auto scene = std::make_unique<PokerSceneFixture>(NineSeats());
  for (int seat = 0; seat < 8; ++seat) scene->SeatOpponent("p" + std::to_string(seat), static_cast<std::int16_t>(seat));
  scene->JoinLocal();
  scene->Step();
  if (!scene->SitAndBuyIn(8) || !scene->RunUntilBetting()) {
    state.SkipWithError("the game did not start");
    return nullptr;
  }
  for (int i = 0; i < 4; ++i) scene->OpponentPlays();
  scene->Advance(1);
  return scene;
}

void Step(PokerSceneFixture& scene) { scene.game.harness.driver.Step(kFrame); }

std::unique_ptr<render::SurfaceRenderer> Renderer1080p(benchmark::State& state) {
  std::string error;
  auto renderer = render::SurfaceRenderer::Create(1920, 1080, error);
  if (!renderer) state.SkipWithError(error.c_str());
  return renderer;
}

// Pixels drawn a frame, on average.
void CountRedrawn(benchmark::State& state, const render::SurfaceRenderer& renderer, double& pixels) {
  for (const render::PixelBox& area : renderer.redrawn()) pixels += static_cast<double>(area.Area());
  state.counters["px/frame"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
}

void BM_TableFrameSoftware1080pWhole(benchmark::State& state) {
  auto scene = MidGame(state);
  auto renderer = Renderer1080p(state);
  if (!scene || !renderer) return;
  renderer->Draw({scene->canvas});
  for (auto _ : state) {
    Step(*scene);
    renderer->Invalidate();
    renderer->Draw({scene->canvas});
  }
}

// The game as it goes: the player's turn timer runs.
void KeepPlaying(PokerSceneFixture&) {}

// The deal of nine players, started again whenever it is over.
void KeepDealing(PokerSceneFixture& scene) {
  PokerTableGUI& view = scene.View();
  if (!view.deckVisual->activeSelf()) view.GiveCards(scene.Now() + 1e6);
}

// Every seat's win sequence, started again whenever it is over.
void KeepWinning(PokerSceneFixture& scene) {
  PokerTableGUI& view = scene.View();
  for (int i = 0; i < view.SeatCount(); ++i) {
    PokerPlayerGUI* seat = view.Seat(i);
    if (seat != nullptr && !seat->IsFinishingGame()) seat->ShowWinAnimation(900, 100, 50, 300, i == 0 ? 800 : 0, true);
  }
}

template <void (*Animate)(PokerSceneFixture&)>
void BM_TableFrameDuring(benchmark::State& state) {
  auto scene = MidGame(state);
  if (!scene) return;
  for (auto _ : state) {
    Animate(*scene);
    Step(*scene);
  }
}

template <void (*Animate)(PokerSceneFixture&)>
void BM_TableFrameSoftware1080pDuring(benchmark::State& state) {
  auto scene = MidGame(state);
  auto renderer = Renderer1080p(state);
  if (!scene || !renderer) return;
  renderer->Draw({scene->canvas});
  double pixels = 0;
  for (auto _ : state) {
    Animate(*scene);
    Step(*scene);
    renderer->Draw({scene->canvas});
    CountRedrawn(state, *renderer, pixels);
  }
}

}  // namespace

BENCHMARK(BM_TableFrameSoftware1080pDuring<KeepPlaying>)->Name("BM_TableFrameSoftware1080p")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFrameSoftware1080pWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFrameDuring<KeepPlaying>)->Name("BM_TableFrameHeadless")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableFrameDuring<KeepDealing>)->Name("BM_TableFrameDuringDeal")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableFrameDuring<KeepWinning>)->Name("BM_TableFrameDuringWinSequence")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableFrameSoftware1080pDuring<KeepDealing>)->Name("BM_TableFrameSoftware1080pDuringDeal")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFrameSoftware1080pDuring<KeepWinning>)->Name("BM_TableFrameSoftware1080pDuringWinSequence")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
