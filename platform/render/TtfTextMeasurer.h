#pragma once

#include <memory>

#include "render/FontCache.h"
#include "ui/TextMeasurer.h"

namespace render {

// Measures lines with the real font at the canvas font size, so that layouts match what the
// renderer draws.
class TtfTextMeasurer final : public ui::TextMeasurer {
 public:
  explicit TtfTextMeasurer(std::shared_ptr<FontCache> fonts) : fonts_(std::move(fonts)) {}

  float LineWidth(std::string_view line, int fontSize, bool bold) const override;
  float LineHeight(int fontSize, bool bold) const override;

 private:
  std::shared_ptr<FontCache> fonts_;
};

}  // namespace render
