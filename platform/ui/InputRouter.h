#pragma once

#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/Canvas.h"
#include "ui/EditKey.h"
#include "ui/InputField.h"
#include "ui/PointerHandler.h"

namespace ui {

// Turns pointer and keyboard input into widget events. Positions are screen pixels (origin top
// left); each canvas converts them to its own units. The topmost raycast-target graphic under
// the pointer decides what was hit (later canvases and later siblings are on top; a RectMask
// hides what lies outside it). One pointer is followed at a time.
//
// Focus: pressing an input field focuses it; pressing anything else takes the focus away.
// Typed text and editing keys go to the focused field; Next and Previous (Tab, Shift+Tab)
// move the focus through the editable fields of the canvases in tree order, wrapping around.
// Hover: the press handler under a moving pointer is told when the pointer enters and leaves.
class InputRouter {
 public:
  explicit InputRouter(float dragThresholdPixels = 8) : dragThreshold_(dragThresholdPixels) {}

  // The canvases to route to, in drawing order.
  void SetCanvases(std::vector<Canvas*> canvases) { canvases_ = std::move(canvases); }

  void PointerDown(engine::Vector2 screen, int pointerId = 0);
  void PointerMove(engine::Vector2 screen, int pointerId = 0);
  void PointerUp(engine::Vector2 screen, int pointerId = 0);
  // The pointer left the screen (the window lost the mouse): nothing is hovered.
  void PointerLeave();
  // `notches`: the wheel's turn (y positive away from the user).
  void Scroll(engine::Vector2 screen, engine::Vector2 notches);
  void TextInput(std::string_view text);
  void Key(EditKey key);

  // The focused field, or nullptr (also when it was destroyed or gave the focus up itself).
  InputField* focusedField() const;
  // Moves the focus (nullptr: nobody).
  void Focus(InputField* field);
  // Focuses the next (or previous) editable field after the focused one; the first (or last)
  // when none is focused.
  void FocusNext(bool backwards = false);
  // The handler the pointer is over, or nullptr.
  engine::Component* hovered() const { return hover_.get(); }

  struct Hit {
    engine::GameObject* object = nullptr;
    Canvas* canvas = nullptr;
    engine::Vector2 position;  // in the canvas's units
  };
  Hit HitTest(engine::Vector2 screen) const;

 private:
  enum class Capability { Press, Drag, Scroll };
  // The nearest live, enabled handler with the capability at or above the object.
  static engine::Component* HandlerFor(engine::GameObject* object, Capability capability);
  static PointerHandler* AsHandler(const engine::Ref<engine::Component>& component);
  PointerEvent EventAt(engine::Vector2 screen, const Canvas* canvas) const;
  void UpdateHover(engine::Vector2 screen);
  std::vector<InputField*> EditableFields() const;

  std::vector<Canvas*> canvases_;
  float dragThreshold_;
  bool pointerDown_ = false;
  int pointerId_ = 0;
  bool dragging_ = false;
  engine::Vector2 pressScreen_;
  engine::Vector2 lastCanvasPosition_;
  engine::Vector2 pressCanvasPosition_;
  engine::Ref<Canvas> pressCanvas_;
  engine::Ref<engine::Component> press_;
  engine::Ref<engine::Component> drag_;
  engine::Ref<InputField> focused_;
  engine::Ref<engine::Component> hover_;
};

}  // namespace ui
