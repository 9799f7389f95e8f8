// One frame of a table-like screen: laid out and drawn by the software renderer (target under
// 4 ms), and laid out headless as the client runs without a window (target under 0.2 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "TableScene.h"
#include "content/GameContent.h"
#include "engine/Runtime.h"
#include "render/SurfaceRenderer.h"

namespace {

void SoftwareFrame(benchmark::State& state, int width, int height) {
  engine::Runtime runtime;
  content::GameContent::Generate(runtime.resources());
  uibench::TableScene scene = uibench::TableScene::Build(runtime);
  std::string error;
  auto renderer = render::SurfaceRenderer::Create(width, height, error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  runtime.RunFrame(1.0 / 60);
  int frame = 0;
  for (auto _ : state) {
    scene.Tick(frame++);
    renderer->Draw({scene.canvas});
  }
}

void BM_TableFrameSoftware720p(benchmark::State& state) { SoftwareFrame(state, 1280, 720); }
void BM_TableFrameSoftware1080p(benchmark::State& state) { SoftwareFrame(state, 1920, 1080); }

void BM_TableFrameHeadless(benchmark::State& state) {
  engine::Runtime runtime;
  content::GameContent::Generate(runtime.resources());
  uibench::TableScene scene = uibench::TableScene::Build(runtime);
  runtime.RunFrame(1.0 / 60);
  int frame = 0;
  for (auto _ : state) {
    scene.Tick(frame++);
    runtime.RunFrame(1.0 / 60);  // the canvas lays its tree out in the frame's late update
  }
}

void BM_ContentGeneration(benchmark::State& state) {
  for (auto _ : state) {
    engine::Runtime runtime;
    content::GameContent::Generate(runtime.resources());
    benchmark::DoNotOptimize(runtime.resources().count());
  }
}

}  // namespace

BENCHMARK(BM_TableFrameSoftware720p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFrameSoftware1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFrameHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContentGeneration)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
