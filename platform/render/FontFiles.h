#pragma once

#include <string>

namespace render {

// The font files labels are drawn with (DejaVu covers Latin and Cyrillic).
struct FontFiles {
  std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

}  // namespace render
