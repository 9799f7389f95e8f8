#pragma once

namespace engine {

// The keyboard facade over the current runtime.
class Input {
 public:
  // Whether the letter or digit key went down for this frame (see Keyboard).
  static bool GetKeyDown(char key);
};

}  // namespace engine
