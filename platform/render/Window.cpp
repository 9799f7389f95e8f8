/*
 * Owns an SDL window with its renderer, feeds its events to the UI input and shows the canvases
 * when something has changed. Open builds the parts in order and gives up with an error text at
 * the first one that fails; the destructor undoes whatever was built. PumpEvents empties SDL's
 * queue through Handle, which converts positions to output pixels, and afterwards matches SDL's
 * text input to the focused field. Present lays the canvases out and draws them only if their
 * signature, the output size or a redraw request calls for it. Both take the runtime's canvases
 * afresh on each call.
 */
#include "render/Window.h"

#include <SDL.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "render/FrameSignature.h"
#include "render/SdlClipboard.h"
#include "ui/Canvas.h"
#include "ui/Clipboard.h"

namespace render {

namespace {

// SDL hands the title to X11's legacy WM_NAME in the character set of the C library's locale,
// which is plain ASCII until someone sets it: Cyrillic came out as Latin-1 mojibake. Every text
// of the window is UTF-8, so the characters are read as UTF-8 (LC_CTYPE only: numbers and
// messages keep their own categories).
void ReadCharactersAsUtf8() {
  // A locale that already reads UTF-8 is left as it is. The user's own locale is tried next, and
  // the generic one is the last resort.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

// On failure returns null with the reason in error. The partly built Window is then destroyed, so
// its destructor has to cope with members that were never set.
std::shared_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  std::shared_ptr<Window> made(new Window());
  made->libraries_ = SdlLibraries::Start(SDL_INIT_VIDEO | SDL_INIT_EVENTS, error);
  if (!made->libraries_) return nullptr;
  std::shared_ptr<FontCache> fonts = FontCache::Open(options.fonts, made->libraries_, error);
  if (!fonts) return nullptr;
  // SDL reads this hint when a texture is created, so it is set before there is a renderer to
  // create any.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // Comes before the window is created, because that is when the title is handed over.
  ReadCharactersAsUtf8();
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
  made->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (made->window_ == nullptr) {
    error = std::string("The window could not be opened: ") + SDL_GetError();
    return nullptr;
  }
  if (!options.software) made->renderer_ = SDL_CreateRenderer(made->window_, -1, SDL_RENDERER_ACCELERATED);
  // Serves both cases: software was asked for, or no accelerated renderer could be made.
  if (made->renderer_ == nullptr) made->renderer_ = SDL_CreateRenderer(made->window_, -1, SDL_RENDERER_SOFTWARE);
  if (made->renderer_ == nullptr) {
    error = std::string("No renderer for the window: ") + SDL_GetError();
    SDL_DestroyWindow(made->window_);
    // Cleared so that the destructor does not destroy the window a second time.
    made->window_ = nullptr;
    return nullptr;
  }
  made->ui_ = std::make_unique<UiRenderer>(made->renderer_, std::move(fonts));
  // The backend that was in place is kept, so that the destructor can put it back.
  made->previousClipboard_ = ui::Clipboard::SetBackend(std::make_shared<SdlClipboard>());
  // SDL may start with text input on; it stays off until PumpEvents finds a focused field.
  SDL_StopTextInput();
  return made;
}

// Order matters: the UI renderer's textures belong to the SDL renderer, and that belongs to the
// window. libraries_ is a member, so it is released after this body and SDL is still held during
// the calls. A null previousClipboard_ leaves the clipboard as it is.
Window::~Window() {
  if (previousClipboard_) ui::Clipboard::SetBackend(previousClipboard_);
  if (textInputOn_) SDL_StopTextInput();
  ui_.reset();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

engine::Vector2 Window::outputSize() const {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  return {static_cast<float>(width), static_cast<float>(height)};
}

// In a window 800 wide with an output of 1600, x 100 becomes 200. The lower limit of 1 guards the
// division if the window reports no size.
engine::Vector2 Window::FromWindow(float x, float y) const {
  // Window coordinates differ from pixels on high-density displays.
  int windowWidth = 1;
  int windowHeight = 1;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  engine::Vector2 output = outputSize();
  return {x * output.x / static_cast<float>(std::max(1, windowWidth)), y * output.y / static_cast<float>(std::max(1, windowHeight))};
}

bool Window::PumpEvents(engine::Runtime& runtime) {
  std::vector<ui::Canvas*> canvases = ui::Canvas::AllIn(runtime);
  engine::Vector2 output = outputSize();
  // Canvases get the current output size before any event is handled, so that positions and
  // canvases agree even just after a resize.
  for (ui::Canvas* canvas : canvases) canvas->SetScreenSize(output);
  input_.SetCanvases(std::move(canvases));
  SDL_Event event;
  // Lets Handle reach the runtime's keyboard, and is set only while the queue is being emptied.
  pumping_ = &runtime;
  while (SDL_PollEvent(&event) != 0) Handle(event);
  pumping_ = nullptr;
  // Read after the events, since they may have moved the focus. SDL is called only when the wish
  // differs from the current state.
  bool wantsText = input_.focusedField() != nullptr;
  if (wantsText != textInputOn_) {
    textInputOn_ = wantsText;
    if (wantsText) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  }
  return !closeRequested_;
}

void Window::Handle(const SDL_Event& event) {
  engine::Vector2 output = outputSize();
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) input_.PointerLeave();
      // Uncovered, resized or restored: what was shown may be gone.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SHOWN) {
        redrawRequested_ = true;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as finger events; SDL's mouse copies of them are skipped.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        // The mouse uses pointer id -1, while fingers pass their own ids.
        input_.PointerDown(FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)), -1);
      } else {
        input_.PointerUp(FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)), -1);
      }
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      input_.PointerMove(FromWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)), -1);
      break;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
      int x = 0;
      int y = 0;
      // The wheel event's scroll amounts are used, but its place is taken from the mouse's current
      // position.
      SDL_GetMouseState(&x, &y);
      // A flipped wheel reports reversed amounts; multiplying by -1 makes both kinds scroll alike.
      float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      input_.Scroll(FromWindow(static_cast<float>(x), static_cast<float>(y)),
                    {static_cast<float>(event.wheel.x) * flip, static_cast<float>(event.wheel.y) * flip});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are fractions of the window, so they scale straight to the output without
      // FromWindow: 0.5 of 1600 is 800.
      engine::Vector2 at{event.tfinger.x * output.x, event.tfinger.y * output.y};
      int id = static_cast<int>(event.tfinger.fingerId);
      if (event.type == SDL_FINGERDOWN) input_.PointerDown(at, id);
      if (event.type == SDL_FINGERMOTION) input_.PointerMove(at, id);
      if (event.type == SDL_FINGERUP) input_.PointerUp(at, id);
      break;
    }
    case SDL_TEXTINPUT:
      input_.TextInput(event.text.text);
      break;
    case SDL_KEYDOWN: {
      const bool command = (event.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
      const SDL_Keycode sym = event.key.keysym.sym;
      // SDL's codes for these letters and digits equal their ASCII values, so the cast to char is
      // exact. Repeats are left out here, so holding a key counts as one press.
      if (pumping_ != nullptr && event.key.repeat == 0 && ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9))) {
        pumping_->keyboard().Press(static_cast<char>(sym));
      }
      // Repeats do reach this switch, so a held Backspace goes on deleting.
      switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
          input_.Key(ui::EditKey::Backspace);
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          input_.Key(ui::EditKey::Submit);
          break;
        case SDLK_ESCAPE:
          input_.Key(ui::EditKey::Cancel);
          break;
        case SDLK_TAB:
          input_.Key((event.key.keysym.mod & KMOD_SHIFT) != 0 ? ui::EditKey::Previous : ui::EditKey::Next);
          break;
        // Without Ctrl or the GUI key a C or V is ordinary typing, which arrives as a text input
        // event instead.
        case SDLK_c:
          if (command) input_.Key(ui::EditKey::Copy);
          break;
        case SDLK_v:
          if (command) input_.Key(ui::EditKey::Paste);
          break;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
}

// Returns whether a frame was shown; an unchanged picture costs a layout and a signature but no
// drawing.
bool Window::Present(engine::Runtime& runtime) {
  const engine::Vector2 output = outputSize();
  const std::vector<ui::Canvas*> canvases = ui::Canvas::AllIn(runtime);
  // Comes before the signature, so that the signature is taken from the canvases as they will be
  // drawn.
  ui_->Prepare(canvases, static_cast<int>(output.x), static_cast<int>(output.y));
  const std::uint64_t signature = FrameSignature::Of(canvases);
  if (!redrawRequested_ && signature == lastSignature_ && output.x == lastOutput_.x && output.y == lastOutput_.y) return false;
  redrawRequested_ = false;
  lastSignature_ = signature;
  lastOutput_ = output;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 12, 18, 16, 255);
  SDL_RenderClear(renderer_);
  // DrawPrepared rather than Draw, since the layout has already been done above.
  ui_->DrawPrepared(canvases, static_cast<int>(output.y));
  SDL_RenderPresent(renderer_);
  ++presentedFrames_;
  return true;
}

}  // namespace render
