#pragma once

#include <cstdint>
#include <vector>

#include "ui/Canvas.h"

namespace engine {
class GameObject;
}

namespace render {

// A 64-bit digest of everything the UI renderer reads when it draws laid-out canvases: object
// rectangles and rotations, active states, image sprites, types, fills and colours, label texts
// and styles, colour modifiers, masks and the focused field's caret. Two frames with the same
// digest draw the same picture, so a window can skip presenting a frame that would show nothing
// new. Anything UiRenderer starts to read must be added here.
class FrameSignature {
 public:
  static std::uint64_t Of(const std::vector<ui::Canvas*>& canvases);

 private:
  void Add(std::uint64_t value);
  void Add(float value);
  void Add(const void* pointer);
  void AddObject(const engine::GameObject& object);

  std::uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace render
