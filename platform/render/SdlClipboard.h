#pragma once

#include "ui/ClipboardBackend.h"

namespace render {

// The desktop's clipboard through SDL (needs SDL's video subsystem, which a window starts).
class SdlClipboard final : public ui::ClipboardBackend {
 public:
  void SetText(std::string_view text) override;
  std::string GetText() const override;
};

}  // namespace render
