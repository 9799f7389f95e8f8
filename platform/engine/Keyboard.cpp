/*
 * Collects key presses in one string and publishes them to another at each frame start, so
 * repeated queries within a frame agree.
 */
#include "engine/Keyboard.h"

namespace engine {

char Keyboard::Normalize(char key) {
  if (key >= 'A' && key <= 'Z') return static_cast<char>(key - 'A' + 'a');
  if ((key >= 'a' && key <= 'z') || (key >= '0' && key <= '9')) return key;
  return 0;
}

void Keyboard::Press(char key) {
  const char normalized = Normalize(key);
  // 0 marks an unsupported key, and pressing 'A' then 'a' before a frame stores one 'a'.
  if (normalized != 0 && pending_.find(normalized) == std::string::npos) pending_ += normalized;
}

void Keyboard::BeginFrame() {
  down_ = std::move(pending_);
  // A moved-from string has unspecified contents, so it is emptied explicitly.
  pending_.clear();
}

bool Keyboard::GetKeyDown(char key) const {
  const char normalized = Normalize(key);
  return normalized != 0 && down_.find(normalized) != std::string::npos;
}

}  // namespace engine
