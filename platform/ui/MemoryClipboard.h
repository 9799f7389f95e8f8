#pragma once

#include <string>

#include "ui/ClipboardBackend.h"

namespace ui {

// A clipboard in memory, for headless runs and tests.
class MemoryClipboard final : public ClipboardBackend {
 public:
  void SetText(std::string_view text) override { text_ = std::string(text); }
  std::string GetText() const override { return text_; }

 private:
  std::string text_;
};

}  // namespace ui
