#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/ClipboardBackend.h"

namespace ui {

// The process's clipboard facility. Its backend is memory until a window installs the
// system's; tests install their own and read it back.
class Clipboard {
 public:
  static void SetText(std::string_view text);
  static std::string GetText();
  // Installs a backend (nullptr: a fresh memory clipboard) and returns the one it replaces.
  static std::shared_ptr<ClipboardBackend> SetBackend(std::shared_ptr<ClipboardBackend> backend);
};

}  // namespace ui
