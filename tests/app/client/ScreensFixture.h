#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../platform/backend/BackendTestSupport.h"
#include "ClientGames.h"
#include "ClientScenes.h"
#include "MainScene.h"
#include "SignInScene.h"
#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "content/GameContent.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "render/SurfaceRenderer.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/InputField.h"
#include "ui/InputRouter.h"
#include "ui/Text.h"
#include "uikit/ModalWindow.h"

namespace screenstest {

// The client's real scenes over the real backend on a temporary store, driven as a user drives
// them: through an input router over frames drawn by the software renderer at 1280 x 720.
class ScreensTest : public backendtest::BackendTest {
 protected:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;
  // Where the main scene's lobby and match history are.
  static constexpr const char* kLobbyPlace = "Canvas/Body/Sections/Pages/Page0/Frame/LobbyPlace";
  static constexpr const char* kHistoryPlace = "Canvas/Body/Sections/Pages/Page1/Frame/HistoryPlace";

  void SetUp() override {
    FirebaseIntegration::ResetStaticState();
    StaticLinkingFields::ResetToInitialValues();
    runtime.application().SetVersion("1.5");
    content::GameContent::Generate(runtime.resources());
    std::string error;
    renderer = render::SurfaceRenderer::Create(kWidth, kHeight, error);
    ASSERT_NE(renderer, nullptr) << error;
  }
  void TearDown() override {
    FirebaseIntegration::ResetStaticState();
    StaticLinkingFields::ResetToInitialValues();
  }

  // Starts the client as the executable does: start-up scene, backend connection, sign-in scene.
  void StartClient(const std::string& profile = "profile") { StartClient(Options(backend::BackendOptions::Mode::Client, profile)); }
  void StartClient(backend::BackendOptions options) {
    client = std::make_shared<backend::Backend>(std::move(options));
    FirebaseIntegration::UseBackend(client);
    ClientScenes::Register(runtime.scenes(), ClientScenes::Settings{games});
    // The same scenes, counted.
    runtime.scenes().Register(ClientScenes::kSignInScene, [this](engine::Scene& scene) {
      ++signInBuilds;
      SignInScene::Build(scene);
    });
    runtime.scenes().Register(ClientScenes::kOfflineScene, [this](engine::Scene& scene) {
      ++mainSceneBuilds;
      MainScene::Build(scene);
    });
    runtime.scenes().LoadScene(ClientScenes::kStartupScene);
  }

  // An account made beside the client (as another machine would), not signed in here.
  std::string MakeAccount(const std::string& email, const std::string& password, const std::string& profile = "") {
    std::unique_ptr<backend::Backend> other = OpenClient(profile.empty() ? "elsewhere-" + email : profile);
    auto created = Await(other->accounts().CreateAccount(email, password));
    EXPECT_TRUE(created.IsCompletedSuccessfully()) << created.Error();
    return created.IsCompletedSuccessfully() ? created.Result()->userId() : std::string();
  }
  std::unique_ptr<backend::Backend>& Service() {
    if (!service_) service_ = OpenService();
    return service_;
  }

  // On the sign-in scene's login tab: types the e-mail and password and presses Enter.
  void SignInThroughScreen(const std::string& email, const std::string& password) {
    ASSERT_TRUE(PumpUntil([&] { return SceneNamed("SignIn") != nullptr && Object("SignIn", "Canvas/Card/Tabs").activeSelf(); }));
    Click(Object("SignIn", "Canvas/Card/Tabs/Strip/Tab1"));
    Fill(Object("SignIn", "Canvas/Card/Tabs/Pages/Page1/Form/Email"), email);
    Press(ui::EditKey::Next);
    Type(password);
    Press(ui::EditKey::Submit);
  }

  // The open scene of that name, or null.
  engine::Scene* SceneNamed(const std::string& name) {
    for (engine::Scene* scene : runtime.scenes().openScenes()) {
      if (scene->name() == name) return scene;
    }
    return nullptr;
  }
  bool WaitForScene(const std::string& name) {
    return PumpUntil([&] { return SceneNamed(name) != nullptr; });
  }
  engine::GameObject& Object(const std::string& scene, const std::string& path) {
    engine::Scene* open = SceneNamed(scene);
    engine::GameObject* found = open != nullptr ? open->Find(path) : nullptr;
    if (found == nullptr) throw std::runtime_error("no object " + scene + ":" + path);
    return *found;
  }
  template <class T>
  T& Get(const std::string& scene, const std::string& path) {
    T* component = Object(scene, path).GetComponent<T>();
    if (component == nullptr) throw std::runtime_error("no component at " + scene + ":" + path);
    return *component;
  }

  // Lays the canvases out for the frame size, as the window does before input reaches them.
  void Layout() {
    canvases = ui::Canvas::AllIn(runtime);
    renderer->ui().Prepare(canvases, kWidth, kHeight);
    router.SetCanvases(canvases);
  }
  engine::Vector2 CenterOf(const engine::GameObject& object) {
    Layout();
    ui::Canvas* canvas = ui::Canvas::Of(object);
    return canvas->CanvasToScreen(object.transform().worldRect().center());
  }
  // The click's handlers run inside it; nothing else happens until the next frame.
  void ClickWithoutFrame(const engine::GameObject& object) {
    const engine::Vector2 at = CenterOf(object);
    router.PointerMove(at, -1);
    router.PointerDown(at, -1);
    router.PointerUp(at, -1);
  }
  void Click(const engine::GameObject& object) {
    ClickWithoutFrame(object);
    driver.Step();
  }
  void Type(const std::string& text) {
    router.TextInput(text);
    driver.Step();
  }
  void Press(ui::EditKey key) {
    Layout();
    router.Key(key);
    driver.Step();
  }
  // Clicks the field and types into it.
  void Fill(const engine::GameObject& field, const std::string& text) {
    Click(field);
    Type(text);
  }

  static std::string PathOf(const engine::GameObject& object) {
    return object.parent() == nullptr ? object.name() : PathOf(*object.parent()) + "/" + object.name();
  }
  // Active buttons, inputs and labels that are not a button's or input's own parts.
  static void CollectWidgets(engine::GameObject& object, std::vector<engine::GameObject*>& widgets) {
    if (!object.activeInHierarchy()) return;
    const bool control = object.GetComponent<ui::Button>() != nullptr || object.GetComponent<ui::InputField>() != nullptr;
    if (control || object.GetComponent<ui::Text>() != nullptr) widgets.push_back(&object);
    if (control) return;
    for (std::size_t i = 0; i < object.childCount(); ++i) CollectWidgets(object.child(i), widgets);
  }

  // Draws the open scenes and keeps the frame as <build>/test-artifacts/screens/<name>.png.
  render::FrameImage Render(const std::string& name) {
    Layout();
    renderer->Draw(canvases);
    render::FrameImage frame = renderer->ReadPixels();
    const std::filesystem::path dir = std::filesystem::path(SEKA_TEST_ARTIFACTS_DIR) / "screens";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(frame.WritePng((dir / (name + ".png")).string(), error)) << error;
    return frame;
  }

  // What a player would see as broken in the open scenes: a label, input or button outside its
  // canvas, a label whose text does not fit it, or two of them overlapping (a widget's own caption aside). While a modal window is
  // open only the topmost one is judged, since it covers the rest.
  std::vector<std::string> LayoutProblems() {
    Layout();
    std::vector<std::string> problems;
    for (ui::Canvas* canvas : canvases) {
      engine::GameObject* scope = &canvas->gameObject();
      for (uikit::ModalWindow* modal : canvas->gameObject().GetComponentsInChildren<uikit::ModalWindow>()) scope = &modal->gameObject();
      AddProblems(*canvas, *scope, problems);
    }
    return problems;
  }
  // The same for what lies under one object (a window that covers the rest).
  std::vector<std::string> LayoutProblemsWithin(engine::GameObject& scope) {
    Layout();
    std::vector<std::string> problems;
    if (ui::Canvas* canvas = ui::Canvas::Of(scope)) AddProblems(*canvas, scope, problems);
    return problems;
  }
  void AddProblems(const ui::Canvas& canvas, engine::GameObject& scope, std::vector<std::string>& problems) {
    std::vector<engine::GameObject*> widgets;
    CollectWidgets(scope, widgets);
    for (const ui::Text* text : scope.GetComponentsInChildren<ui::Text>()) {
      const engine::Rect r = text->transform().worldRect();
      const bool tooWide = !text->wrap() && text->preferredWidth() > r.width + 0.5f;
      if (tooWide || text->preferredHeight() > r.height + 0.5f) problems.push_back(PathOf(text->gameObject()) + ": \"" + text->text() + "\" does not fit");
    }
    const engine::Rect area = canvas.transform().worldRect();
    for (std::size_t i = 0; i < widgets.size(); ++i) {
      const engine::Rect r = widgets[i]->transform().worldRect();
      if (r.x < area.x - 0.5f || r.y < area.y - 0.5f || r.x + r.width > area.x + area.width + 0.5f || r.y + r.height > area.y + area.height + 0.5f) {
        problems.push_back(PathOf(*widgets[i]) + " leaves the canvas");
      }
      for (std::size_t j = i + 1; j < widgets.size(); ++j) {
        const engine::Rect q = widgets[j]->transform().worldRect();
        const float w = std::min(r.x + r.width, q.x + q.width) - std::max(r.x, q.x);
        const float h = std::min(r.y + r.height, q.y + q.height) - std::max(r.y, q.y);
        if (w > 0.5f && h > 0.5f) problems.push_back(PathOf(*widgets[i]) + " overlaps " + PathOf(*widgets[j]));
      }
    }
  }

  engine::LogCapture log;
  // The games whose tables the client can show; none unless a test joins a table.
  ClientGames games;
  std::shared_ptr<backend::Backend> client;
  std::unique_ptr<backend::Backend> service_;
  int signInBuilds = 0;
  int mainSceneBuilds = 0;
  std::unique_ptr<render::SurfaceRenderer> renderer;
  std::vector<ui::Canvas*> canvases;
  ui::InputRouter router;
};

}  // namespace screenstest
