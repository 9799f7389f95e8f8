#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/Graphic.h"
#include "ui/LayoutItem.h"
#include "ui/TextAnchor.h"
#include "ui/TextLayout.h"
#include "ui/TextMeasurer.h"

namespace ui {

// A text label: UTF-8 plain text (any markup-like characters are shown as they are) in a
// Cyrillic-capable font, with colour, size, alignment and word wrapping inside its rectangle.
// Invalid UTF-8 is shown as U+FFFD.
class Text : public Graphic, public LayoutItem {
 public:
  Text() : Graphic(false) {}

  const std::string& text() const { return text_; }
  void SetText(std::string_view text);

  int fontSize() const { return fontSize_; }
  // At least 1.
  void SetFontSize(int size);
  bool bold() const { return bold_; }
  void SetBold(bool bold) { bold_ = bold; }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor alignment) { alignment_ = alignment; }
  // Wrapped text breaks at the rectangle's width; unwrapped text runs past it.
  bool wrap() const { return wrap_; }
  void SetWrap(bool wrap) { wrap_ = wrap; }
  // Multiplies the font's line height.
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing) { lineSpacing_ = spacing; }

  // The lines as drawn in the current rectangle, measured with the canvas's measurer.
  const std::vector<TextLine>& lines() const;
  float lineHeight() const;
  const TextMeasurer& measurer() const;

  float minWidth() const override { return 0; }
  float minHeight() const override { return 0; }
  // The widest line without wrapping.
  float preferredWidth() const override;
  // All lines at the current width.
  float preferredHeight() const override;

 private:
  struct Cache {
    const TextMeasurer* measurer = nullptr;
    unsigned revision = 0;
    float wrapWidth = -2;
    std::vector<TextLine> lines;
  };
  const std::vector<TextLine>& LinesFor(float wrapWidth, Cache& cache) const;
  unsigned revision() const;

  std::string text_;
  int fontSize_ = 24;
  bool bold_ = false;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool wrap_ = true;
  float lineSpacing_ = 1;
  unsigned textRevision_ = 1;
  mutable Cache wrapped_;
  mutable Cache unwrapped_;
};

}  // namespace ui
