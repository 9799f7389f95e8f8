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
#include "ui/Text.h"

namespace {

// Queues one left-button event of the given type at a window pixel. SDL copies the event into its
// queue, so the local may go away, and the widgets see nothing until the test steps a frame.
void PushMouse(Uint32 type, int x, int y) {
  SDL_Event event{};
  event.type = type;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = x;
  event.button.y = y;
  event.button.which = 0;
  SDL_PushEvent(&event);
}

// A window on SDL's display-less driver, or null with the reason.
std::shared_ptr<render::Window> OpenTestWindow(int width, int height, std::string& error) {
  // The final 0 keeps a driver that the environment already names; "dummy" is only the default.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  render::WindowOptions options;
  options.width = width;
  options.height = height;
  options.software = true;
  return render::Window::Open(options, error);
}

TEST(WindowTest, SdlEventsReachTheWidgetsAndClosingQuits) {
  std::string error;
  std::shared_ptr<render::Window> window = OpenTestWindow(400, 200, error);
  // A machine where the window cannot open skips the test, with the reason, instead of failing it.
  if (!window) GTEST_SKIP() << error;

  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  auto& root = runtime.scenes().activeScene().CreateRoot("Canvas");
  root.AddComponent<ui::Canvas>().SetReferenceResolution({800, 400});  // drawn at half size
  auto& buttonObject = root.CreateChild("Button");
  buttonObject.transform().SetAnchoredPosition({-200, 0});
  buttonObject.transform().SetSizeDelta({200, 100});
  buttonObject.AddComponent<ui::Image>();
  // The click handler holds this by reference, and it runs inside a later Step, not at the push.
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

  // The field's centre is canvas (600, 200), 200 right of the middle, so at half size it is window
  // pixel (300, 100). The click gives it the focus that the text event below relies on.
  PushMouse(SDL_MOUSEBUTTONDOWN, 300, 100);
  PushMouse(SDL_MOUSEBUTTONUP, 300, 100);
  driver.Step();
  ASSERT_TRUE(field.isFocused());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The text sits in a fixed array inside the event, so the copy is bounded by its size. The four
  // Cyrillic letters take 8 bytes of UTF-8 plus the terminator.
  std::snprintf(text.text.text, sizeof(text.text.text), "%s", "Сека");
  SDL_PushEvent(&text);
  driver.Step();
  EXPECT_EQ(field.text(), "Сека");

  // Tab gives the focus up to the next field (here the same one, the only field); Enter ends it.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&key);
  driver.Step();
  EXPECT_FALSE(field.isFocused());
  // Only the key changes; the event stays a key-down. Enter has just left nothing focused, so this
  // shows Tab taking the field from that state.
  key.key.keysym.sym = SDLK_TAB;
  SDL_PushEvent(&key);
  driver.Step();
  EXPECT_TRUE(field.isFocused());

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  driver.Step();
  // Closing only raises a request: Step still returns, and the test reads the flag afterwards.
  EXPECT_TRUE(runtime.application().quitRequested());
}

// Counts presented frames after each kind of change. The counter runs on through the whole test,
// so every expected number builds on the one before it.
TEST(WindowTest, AFrameIsDrawnOnlyWhenSomethingChanged) {
  std::string error;
  std::shared_ptr<render::Window> window = OpenTestWindow(320, 200, error);
  if (!window) GTEST_SKIP() << error;

  engine::Runtime runtime;
  engine::ManualDriver driver(runtime);
  auto& root = runtime.scenes().activeScene().CreateRoot("Canvas");
  root.AddComponent<ui::Canvas>().SetReferenceResolution({320, 200});
  auto& label = root.CreateChild("Label").AddComponent<ui::Text>();
  label.SetText("Сека");
  runtime.scenes().activeScene().CreateRoot("Window").AddComponent<render::WindowPresenter>(window);

  driver.StepFrames(3);
  EXPECT_EQ(window->presentedFrames(), 1);  // the first frame, then nothing new
  label.SetText("Сека 36");
  driver.Step();
  EXPECT_EQ(window->presentedFrames(), 2);
  // Colour and position are changed in separate frames, so each must cost one present: 2 becomes
  // 4.
  label.SetColor({1, 0, 0, 1});
  driver.Step();
  label.transform().SetAnchoredPosition({4, 0});
  driver.Step();
  EXPECT_EQ(window->presentedFrames(), 4);
  // Hiding the label needs one more present to take it off the screen; the second of the two
  // frames finds nothing new, so 4 becomes 5.
  label.gameObject().SetActive(false);
  driver.StepFrames(2);
  EXPECT_EQ(window->presentedFrames(), 5);

  // Nothing in the scene has changed here, so only the expose event can account for the sixth
  // present.
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&exposed);
  driver.Step();
  EXPECT_EQ(window->presentedFrames(), 6);  // the desktop asked for it
}

}  // namespace
