#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "render/FontFiles.h"
#include "render/SdlLibraries.h"

struct _TTF_Font;

namespace render {

// Open fonts by pixel size and weight. Needs the font library initialised (SdlLibraries).
// A missing bold file falls back to the regular one.
class FontCache {
 public:
  // Fails (returns nullptr, with the reason) when the regular font cannot be opened.
  static std::unique_ptr<FontCache> Open(const FontFiles& files, std::shared_ptr<SdlLibraries> libraries, std::string& error);
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The font at this pixel size (clamped to [1, 512]), or nullptr if it cannot be opened.
  _TTF_Font* Get(int pixelSize, bool bold);

 private:
  FontCache(FontFiles files, std::shared_ptr<SdlLibraries> libraries) : libraries_(std::move(libraries)), files_(std::move(files)) {}

  // Declared first: the font library outlives the fonts.
  std::shared_ptr<SdlLibraries> libraries_;
  FontFiles files_;
  bool boldMissing_ = false;
  std::map<std::pair<int, bool>, _TTF_Font*> fonts_;
};

}  // namespace render
