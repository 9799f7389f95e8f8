#pragma once

#include <string>

namespace engine {

// The letter and digit keys the user pressed, as the frames see them: a key reported during
// one frame (the window reports input at the end of a frame) reads as gone down during the
// next one, and only then.
class Keyboard {
 public:
  // 'a'..'z' (capitals count as their letter) and '0'..'9'; anything else is ignored.
  void Press(char key);
  // Starts a frame: what was pressed since the last one reads as down now.
  void BeginFrame();
  bool GetKeyDown(char key) const;

 private:
  static char Normalize(char key);

  std::string pending_;
  std::string down_;
};

}  // namespace engine
