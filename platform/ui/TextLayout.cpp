/*
 * Splits text into paragraphs at newlines, then fills lines greedily word by word, asking the
 * measurer for the width of each whole candidate line. Finished lines are appended, with their
 * widths, to one vector shared by all paragraphs.
 */
#include "ui/TextLayout.h"

#include "ui/Utf8.h"

namespace ui {

namespace {

// Holds references to the measurer and the output vector, so both must outlive it.
class LineBreaker {
 public:
  LineBreaker(const TextMeasurer& measurer, int fontSize, bool bold, float wrapWidth, std::vector<TextLine>& lines)
      : measurer_(measurer), fontSize_(fontSize), bold_(bold), wrapWidth_(wrapWidth), lines_(lines) {}

  void Paragraph(std::string_view paragraph) {
    if (wrapWidth_ <= 0) {
      Emit(std::string(paragraph));
      return;
    }
    std::string line;
    std::size_t offset = 0;
    while (offset < paragraph.size()) {
      // One word with the spaces before it.
      std::size_t wordStart = paragraph.find_first_not_of(' ', offset);
      if (wordStart == std::string_view::npos) {
        // Trailing spaces stay on the line without a width check, so they can carry it past the
        // wrap width.
        line.append(paragraph.substr(offset));
        break;
      }
      std::size_t wordEnd = paragraph.find(' ', wordStart);
      if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
      std::string_view spaces = paragraph.substr(offset, wordStart - offset);
      std::string_view word = paragraph.substr(wordStart, wordEnd - wordStart);
      offset = wordEnd;

      // At one unit per character and a width of 5, "ab cd efgh" grows to "ab cd", then the next
      // candidate measures 10, so "ab cd" is emitted and "efgh" starts a line without its leading
      // space.
      std::string candidate = line + std::string(spaces) + std::string(word);
      if (Width(candidate) <= wrapWidth_) {
        line = std::move(candidate);
        continue;
      }
      // An empty line here means nothing has been placed yet, and emitting it would add a blank
      // line before a long word.
      if (!line.empty()) Emit(std::move(line));
      line.clear();
      if (Width(word) <= wrapWidth_) {
        line = std::string(word);
      } else {
        line = BreakLongWord(word);
      }
    }
    // Also runs for an empty paragraph, which keeps blank lines in the result.
    Emit(std::move(line));
  }

 private:
  float Width(std::string_view text) const { return measurer_.LineWidth(text, fontSize_, bold_); }

  // Emits full-width pieces of the word and returns the last, partial piece.
  std::string BreakLongWord(std::string_view word) {
    std::string piece;
    for (std::size_t offset = 0; offset < word.size();) {
      std::size_t length = Utf8::SequenceLength(word, offset);
      std::string next = piece + std::string(word.substr(offset, length));
      // The first character is accepted at any width, so a very narrow rectangle still makes
      // progress. With a width of 3, "abcdefgh" emits "abc" and "def" and returns "gh", which
      // following words may join.
      if (!piece.empty() && Width(next) > wrapWidth_) {
        Emit(std::move(piece));
        piece = std::string(word.substr(offset, length));
      } else {
        piece = std::move(next);
      }
      offset += length;
    }
    return piece;
  }

  void Emit(std::string text) {
    // Measured before the text is moved into the line.
    float width = Width(text);
    lines_.push_back(TextLine{std::move(text), width});
  }

  const TextMeasurer& measurer_;
  int fontSize_;
  bool bold_;
  float wrapWidth_;
  std::vector<TextLine>& lines_;
};

}  // namespace

std::vector<TextLine> TextLayout::Break(std::string_view text, const TextMeasurer& measurer, int fontSize, bool bold, float wrapWidth) {
  std::vector<TextLine> lines;
  LineBreaker breaker(measurer, fontSize, bold, wrapWidth, lines);
  std::size_t start = 0;
  while (true) {
    std::size_t newline = text.find('\n', start);
    std::string_view paragraph = text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    breaker.Paragraph(paragraph);
    // Checked after the paragraph is handled, so "a\n" gives "a" and an empty line, and an empty
    // text gives one empty line.
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return lines;
}

}  // namespace ui
