/*
 * Opens fonts on first request and keeps them, one for each clamped size and weight, until the
 * cache is destroyed, so Get lends pointers that callers must not close.
 */
#include "render/FontCache.h"

#include <SDL_ttf.h>

#include <algorithm>

#include "engine/Log.h"

namespace render {

std::unique_ptr<FontCache> FontCache::Open(const FontFiles& files, std::shared_ptr<SdlLibraries> libraries, std::string& error) {
  std::unique_ptr<FontCache> cache(new FontCache(files, std::move(libraries)));
  if (cache->Get(16, false) == nullptr) {
    error = "Font could not be opened: " + files.regular + " (" + TTF_GetError() + ")";
    return nullptr;
  }
  return cache;
}

FontCache::~FontCache() {
  for (auto& [key, font] : fonts_) {
    if (font != nullptr) TTF_CloseFont(font);
  }
}

_TTF_Font* FontCache::Get(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 1, 512);
  // Once a bold open has failed, bold requests share the regular entries, so the warning is logged
  // just once.
  bold = bold && !boldMissing_;
  auto key = std::make_pair(pixelSize, bold);
  if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
  TTF_Font* font = TTF_OpenFont((bold ? files_.bold : files_.regular).c_str(), pixelSize);
  if (font == nullptr && bold) {
    engine::Log::Warning("Bold font could not be opened, using the regular one: " + files_.bold);
    boldMissing_ = true;
    return Get(pixelSize, false);
  }
  if (font != nullptr) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  // A failed open is stored as null too, and is not retried.
  fonts_[key] = font;
  return font;
}

}  // namespace render
