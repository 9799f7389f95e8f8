// The game client: runs the engine's frame loop over the client's scenes.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/Drivers.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Application.h"
#include "engine/Component.h"

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int) { stopRequested = true; }

void PrintHelp() {
  std::puts(
      "Usage: seka-client [options]\n"
      "\n"
      "Runs the game client.\n"
      "\n"
      "Options:\n"
      "  --headless        run without a window (tests and scripted clients)\n"
      "  --frames N        quit after N frames (0: run until closed)\n"
      "  --fps N           frames per second of the frame loop (default 60)\n"
      "  --version         print the application version and exit\n"
      "  --help            show this text");
}

struct Options {
  bool headless = false;
  long frames = 0;
  double fps = 60;
};

bool ParseNumber(std::string_view text, double& out) {
  char* end = nullptr;
  std::string copy(text);
  double value = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || *end != '\0' || value < 0) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](double& out) {
      if (i + 1 >= argc || !ParseNumber(argv[i + 1], out)) {
        std::fprintf(stderr, "seka-client: %s needs a non-negative number\n", argv[i]);
        std::exit(2);
      }
      ++i;
    };
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    } else if (arg == "--version") {
      std::puts(SEKA_APP_VERSION);
      return 0;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--frames") {
      double frames = 0;
      value(frames);
      options.frames = static_cast<long>(frames);
    } else if (arg == "--fps") {
      value(options.fps);
      if (options.fps <= 0) options.fps = 60;
    } else {
      std::fprintf(stderr, "seka-client: unknown option %s (see --help)\n", argv[i]);
      return 2;
    }
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  engine::Runtime runtime;
  runtime.application().SetVersion(SEKA_APP_VERSION);
  engine::Log::Info(std::string("seka-client ") + SEKA_APP_VERSION + (options.headless ? " (headless)" : ""));

  struct FrameLimit : engine::Component {
    long limit = 0;
    void Update() override {
      if (limit > 0 && engine::Time::frameCount() >= limit) engine::Application::Quit();
    }
  };
  runtime.scenes().Register("Startup", [&](engine::Scene& scene) { scene.CreateRoot("FrameLimit").AddComponent<FrameLimit>().limit = options.frames; });
  runtime.scenes().LoadScene("Startup");

  engine::FixedRateDriver driver(runtime, options.fps);
  long frames = driver.Run(&stopRequested);
  engine::Log::Info("seka-client stopped after " + std::to_string(frames) + " frames");
  return 0;
}
