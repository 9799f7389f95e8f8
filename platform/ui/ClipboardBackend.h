#pragma once

#include <string>
#include <string_view>

namespace ui {

// Where copied text goes: the system clipboard of a window, or memory when headless.
class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  virtual void SetText(std::string_view text) = 0;
  virtual std::string GetText() const = 0;
};

}  // namespace ui
