#include "ClientApp.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ClientScenes.h"
#include "DevToolsScene.h"
#include "ClientScript.h"
#include "ScriptedSession.h"
#include "Core/DeviceCulture.h"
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
  backend::BackendOptions backendOptions;
  backendOptions.mode = backend::BackendOptions::Mode::Client;
  backendOptions.profileDirectory = options.profileDirectory;
  std::string ignored;
  options.backend.ApplyTo(backendOptions, ignored);  // checked when the options were read
  return std::make_shared<backend::Backend>(std::move(backendOptions));
}

}  // namespace

int ClientApp::Run(const ClientOptions& options, const ClientGames& games) {
  std::vector<ScriptStep> steps;
  if (options.scripted()) {
    std::string error;
    auto parsed = ClientScript::Parse(options.script, games, error);
    if (!parsed) {
      std::fprintf(stderr, "seka-client: %s\n", error.c_str());
      return 2;
    }
    steps = std::move(*parsed);
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  // The device's culture (decimal separator, date form) comes from the locale it was started in.
  DeviceCulture::SetCurrent(DeviceCulture::FromLocale(""));

  int exitCode = 0;
  {
    engine::Runtime runtime;
    runtime.application().SetVersion(SEKA_APP_VERSION);
    content::GameContent::Generate(runtime.resources());
    sounds::TableSounds::Register(runtime.resources());

    // The backend lives as long as the runtime: listeners still deliver while scenes tear down.
    std::shared_ptr<backend::Backend> backendStore = OpenBackend(options);
    FirebaseIntegration::UseBackend(backendStore);

    if (!options.headless) {
      std::string error;
      auto window = render::Window::Open(render::WindowOptions{}, error);
      if (window) {
        engine::KeptComponent<render::WindowPresenter>(runtime, "Window", window);
      } else {
        engine::Log::Warning("No window (" + error + "): running headless");
      }
    }
    if (options.frames > 0) engine::KeptComponent<FrameLimit>(runtime, "FrameLimit", options.frames);

    if (options.scripted()) {
      ScriptedSession::Settings session{options.email, options.password, options.tableId, std::move(steps), options.stepTimeout, games};
      engine::KeptComponent<ScriptedSession>(runtime, "ScriptedSession", std::move(session), exitCode);
    }

    ClientScenes::Register(runtime.scenes(), ClientScenes::Settings{games});
    runtime.scenes().LoadScene(options.devTools ? DevToolsScene::kName : ClientScenes::kStartupScene);

    engine::FixedRateDriver driver(runtime, options.fps);
    driver.Run(&stopRequested);
  }
  // The backend outlives the runtime's components and goes before main returns: its threads
  // end while the TLS library is still there (it cleans up at exit).
  FirebaseIntegration::UseBackend(nullptr);
  return exitCode;
}
