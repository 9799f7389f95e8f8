// The game client: opens the backend, builds the content and runs the client's scenes in the
// engine's frame loop, in a window or headless.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ClientOptions.h"
#include "ClientScenes.h"
#include "backend/Backend.h"
#include "content/GameContent.h"
#include "engine/Application.h"
#include "engine/Drivers.h"
#include "engine/KeptComponent.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "render/Window.h"
#include "render/WindowPresenter.h"
#include "sounds/TableSounds.h"

namespace {

std::atomic<bool> stopRequested{false};

void OnSignal(int) { stopRequested = true; }

// Quits after a fixed number of frames (scripted runs).
class FrameLimit : public engine::Component {
 public:
  explicit FrameLimit(long limit) : limit_(limit) {}

 protected:
  void Update() override {
    if (engine::Time::frameCount() >= limit_) engine::Application::Quit();
  }

 private:
  long limit_;
};

std::shared_ptr<backend::Backend> OpenBackend(const ClientOptions& options) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(options.backendFile).parent_path(), ignored);
  backend::BackendOptions backendOptions;
  backendOptions.storeFile = options.backendFile;
  backendOptions.profileDirectory = options.profileDirectory;
  backendOptions.mode = backend::BackendOptions::Mode::Client;
  backendOptions.compositeIndexes = StoredRecordIndexes();
  return std::make_shared<backend::Backend>(std::move(backendOptions));
}

}  // namespace

int main(int argc, char** argv) {
  std::string message;
  bool exitNow = false;
  auto options = ClientOptions::Parse(argc, argv, message, exitNow);
  if (!options) {
    std::fprintf(stderr, "seka-client: %s\n", message.c_str());
    return 2;
  }
  if (exitNow) {
    std::fputs(message.c_str(), stdout);
    return 0;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  engine::Runtime runtime;
  runtime.application().SetVersion(SEKA_APP_VERSION);
  content::GameContent::Generate(runtime.resources());
  sounds::TableSounds::Register(runtime.resources());

  // The backend lives as long as the runtime: listeners still deliver while scenes tear down.
  std::shared_ptr<backend::Backend> backendStore = OpenBackend(*options);
  FirebaseIntegration::UseBackend(backendStore);

  if (!options->headless) {
    std::string error;
    auto window = render::Window::Open(render::WindowOptions{}, error);
    if (window) {
      engine::KeptComponent<render::WindowPresenter>(runtime, "Window", window);
    } else {
      engine::Log::Warning("No window (" + error + "): running headless");
    }
  }
  if (options->frames > 0) engine::KeptComponent<FrameLimit>(runtime, "FrameLimit", options->frames);

  ClientScenes::Register(runtime.scenes());
  runtime.scenes().LoadScene(ClientScenes::kStartupScene);

  engine::FixedRateDriver driver(runtime, options->fps);
  driver.Run(&stopRequested);
  return 0;
}
