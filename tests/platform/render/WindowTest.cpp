// The window's event path, on SDL's display-less video driver: mouse and text events that SDL
// delivers reach the widgets, and closing the window ends the loop.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "engine/Drivers.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "render/Window.h"
#include "render/WindowPresenter.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/Image.h"
#include "ui/InputField.h"

namespace {

void PushMouse(Uint32 type, int x, int y) {
  SDL_Event event{};
  event.type = type;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = x;
  event.button.y = y;
  event.button.which = 0;
  SDL_PushEvent(&event);
}

TEST(WindowTest, SdlEventsReachTheWidgetsAndClosingQuits) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  std::string error;
  render::WindowOptions options;
  options.width = 400;
  options.height = 200;
  options.software = true;
  std::shared_ptr<render::Window> window = render::Window::Open(options, error);
  if (!window) GTEST_SKIP() << error;

  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  auto& root = runtime.scenes().activeScene().CreateRoot("Canvas");
  root.AddComponent<ui::Canvas>().SetReferenceResolution({800, 400});  // drawn at half size
  auto& buttonObject = root.CreateChild("Button");
  buttonObject.transform().SetAnchoredPosition({-200, 0});
  buttonObject.transform().SetSizeDelta({200, 100});
  buttonObject.AddComponent<ui::Image>();
  int clicks = 0;
  buttonObject.AddComponent<ui::Button>().onClick.Add([&] { ++clicks; });
  auto& fieldObject = root.CreateChild("Field");
  fieldObject.transform().SetAnchoredPosition({200, 0});
  fieldObject.transform().SetSizeDelta({200, 100});
  fieldObject.AddComponent<ui::Image>();
  auto& field = fieldObject.AddComponent<ui::InputField>();
  auto& host = runtime.scenes().activeScene().CreateRoot("Window");
  host.AddComponent<render::WindowPresenter>(window);
  driver.Step();

  // The button's centre is canvas (200, 200): window pixel (100, 100).
  PushMouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  PushMouse(SDL_MOUSEBUTTONUP, 100, 100);
  driver.Step();
  EXPECT_EQ(clicks, 1);

  PushMouse(SDL_MOUSEBUTTONDOWN, 300, 100);
  PushMouse(SDL_MOUSEBUTTONUP, 300, 100);
  driver.Step();
  ASSERT_TRUE(field.isFocused());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof(text.text.text), "%s", "Сека");
  SDL_PushEvent(&text);
  driver.Step();
  EXPECT_EQ(field.text(), "Сека");

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  driver.Step();
  EXPECT_TRUE(runtime.application().quitRequested());
}

}  // namespace
