// One frame of the real table scene ("PokerClient") with nine seated players in the middle of
// a game: laid out and drawn by the software renderer at 1080p (target under 4 ms), and run
// headless as the client runs without a window (target under 0.2 ms); and the frame while the
// deal and the win animations run. The table server of the scene runs in the same process
// (a table's tick: a few microseconds of each frame).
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

void BM_TableFrameSoftware1080p(benchmark::State& state) {
  auto scene = MidGame(state);
  if (!scene) return;
  std::string error;
  auto renderer = render::SurfaceRenderer::Create(1920, 1080, error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  renderer->Draw({scene->canvas});
  for (auto _ : state) {
    Step(*scene);
    renderer->Draw({scene->canvas});
  }
}

void BM_TableFrameHeadless(benchmark::State& state) {
  auto scene = MidGame(state);
  if (!scene) return;
  for (auto _ : state) Step(*scene);
}

// The deal of nine players, started again whenever it is over.
void BM_TableFrameDuringDeal(benchmark::State& state) {
  auto scene = MidGame(state);
  if (!scene) return;
  PokerTableGUI& view = scene->View();
  for (auto _ : state) {
    if (!view.deckVisual->activeSelf()) view.GiveCards(scene->Now() + 1e6);
    Step(*scene);
  }
}

// Every seat's win sequence, started again whenever it is over.
void BM_TableFrameDuringWinSequence(benchmark::State& state) {
  auto scene = MidGame(state);
  if (!scene) return;
  PokerTableGUI& view = scene->View();
  for (auto _ : state) {
    for (int i = 0; i < view.SeatCount(); ++i) {
      PokerPlayerGUI* seat = view.Seat(i);
      if (seat != nullptr && !seat->IsFinishingGame()) seat->ShowWinAnimation(900, 100, 50, 300, i == 0 ? 800 : 0, true);
    }
    Step(*scene);
  }
}

}  // namespace

BENCHMARK(BM_TableFrameSoftware1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFrameHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableFrameDuringDeal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableFrameDuringWinSequence)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
