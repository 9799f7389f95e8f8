#pragma once

#include "ui/TextMeasurer.h"

namespace ui {

// A font-free measurer for headless runs: every character is a fixed fraction of the font size
// wide (spaces narrower), so layouts are deterministic without a font file.
class ApproximateTextMeasurer final : public TextMeasurer {
 public:
  static constexpr float kCharacterWidth = 0.55f;  // of the font size
  static constexpr float kSpaceWidth = 0.32f;
  static constexpr float kLineHeight = 1.17f;

  float LineWidth(std::string_view line, int fontSize, bool bold) const override;
  float LineHeight(int fontSize, bool bold) const override;

  static const ApproximateTextMeasurer& Shared();
};

}  // namespace ui
