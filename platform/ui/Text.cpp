/*
 * Stores sanitized text and breaks it into lines only when asked, caching the result until the
 * text, size, weight, measurer or width differs. Layout queries and line access share these
 * caches, so setters just change fields and bump or feed the revision.
 */
#include "ui/Text.h"

#include <algorithm>

#include "ui/ApproximateTextMeasurer.h"
#include "ui/Canvas.h"
#include "ui/Utf8.h"

namespace ui {

void Text::SetText(std::string_view text) {
  std::string clean = Utf8::Sanitize(text);
  // Compared after sanitizing, so setting the same invalid input again keeps the cached lines.
  if (clean == text_) return;
  text_ = std::move(clean);
  ++textRevision_;
}

void Text::SetFontSize(int size) { fontSize_ = std::max(1, size); }

const TextMeasurer& Text::measurer() const {
  const Canvas* canvas = Canvas::Of(gameObject());
  return canvas != nullptr ? canvas->textMeasurer() : ApproximateTextMeasurer::Shared();
}

unsigned Text::revision() const {
  // Any setting that changes how lines break invalidates the caches.
  return textRevision_ * 31u + static_cast<unsigned>(fontSize_) * 2u + (bold_ ? 1u : 0u);
}

// The returned reference points into the cache, and its contents are replaced when a later call
// finds a changed key.
const std::vector<TextLine>& Text::LinesFor(float wrapWidth, Cache& cache) const {
  const TextMeasurer& current = measurer();
  unsigned key = revision();
  if (cache.measurer != &current || cache.revision != key || cache.wrapWidth != wrapWidth) {
    cache.lines = TextLayout::Break(text_, current, fontSize_, bold_, wrapWidth);
    cache.measurer = &current;
    cache.revision = key;
    cache.wrapWidth = wrapWidth;
  }
  return cache.lines;
}

const std::vector<TextLine>& Text::lines() const {
  if (!wrap_) return LinesFor(0, unwrapped_);
  // A zero-width rectangle would break every character onto its own line; treat it as unwrapped.
  float width = transform().size().x;
  return width > 0 ? LinesFor(width, wrapped_) : LinesFor(0, unwrapped_);
}

float Text::lineHeight() const { return measurer().LineHeight(fontSize_, bold_) * lineSpacing_; }

// Uses the unwrapped cache, so asking for the width does not evict the wrapped lines.
float Text::preferredWidth() const {
  float widest = 0;
  for (const TextLine& line : LinesFor(0, unwrapped_)) widest = std::max(widest, line.width);
  return widest;
}

float Text::preferredHeight() const {
  // Breaking an empty text still yields one empty line, which would otherwise count as a full line
  // height.
  if (text_.empty()) return 0;
  return static_cast<float>(lines().size()) * lineHeight();
}

}  // namespace ui
