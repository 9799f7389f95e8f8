/*
 * Makes SDL textures on first request and hands out copies of their descriptions, while the cache
 * keeps ownership of the textures. Sprites are found by address and checked against their life
 * token, text lines by a key of size, weight and content. All three kinds take their ids from
 * lastId_, so a rebuilt texture gets a new id. EndFrame drives the clock that ages text entries,
 * and periodically sweeps out stale text and dead sprites.
 */
#include "render/TextureCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>

namespace render {

namespace {

constexpr std::uint64_t kTextKeepFrames = 120;
constexpr std::uint8_t kWhitePixel[4] = {255, 255, 255, 255};

TextureCache::Texture FromSurface(SDL_Renderer* renderer, SDL_Surface* surface, bool opaque) {
  TextureCache::Texture made;
  // A null surface gives an empty description. Otherwise the surface stays the caller's to free.
  if (surface == nullptr) return made;
  made.texture = SDL_CreateTextureFromSurface(renderer, surface);
  made.width = surface->w;
  made.height = surface->h;
  made.opaque = opaque;
  if (made.texture != nullptr) SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
  return made;
}

}  // namespace

TextureCache::~TextureCache() {
  for (auto& [sprite, entry] : sprites_) SDL_DestroyTexture(entry.texture.texture);
  for (auto& [key, entry] : texts_) SDL_DestroyTexture(entry.texture.texture);
  if (white_.texture != nullptr) SDL_DestroyTexture(white_.texture);
}

TextureCache::Texture TextureCache::ForSprite(const ui::Sprite& sprite) {
  auto found = sprites_.find(&sprite);
  if (found != sprites_.end()) {
    // The same address may belong to a new sprite once the old one is freed.
    if (found->second.life.lock() == sprite.lifeToken()) return found->second.texture;
    SDL_DestroyTexture(found->second.texture.texture);
    sprites_.erase(found);
  }
  Texture texture;
  const auto& pixels = sprite.pixels();
  const std::size_t needed = static_cast<std::size_t>(std::max(0, sprite.width())) * static_cast<std::size_t>(std::max(0, sprite.height())) * 4;
  // A sprite with no area or too few bytes skips this block, and its empty texture is stored like
  // any other.
  if (sprite.width() > 0 && sprite.height() > 0 && pixels.size() >= needed) {
    bool opaque = true;
    // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4.
    for (std::size_t i = 3; i < needed; i += 4) {
      if (pixels[i] != 255) {
        opaque = false;
        break;
      }
    }
    // The surface only borrows the sprite's memory. Creating the texture copies the pixels, so the
    // surface can be freed straight after.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels.data()), sprite.width(), sprite.height(), 32,
                                                              sprite.width() * 4, SDL_PIXELFORMAT_RGBA32);
    texture = FromSurface(renderer_, surface, opaque);
    texture.pixels = pixels.data();
    texture.id = ++lastId_;
    SDL_FreeSurface(surface);
  }
  sprites_[&sprite] = SpriteEntry{sprite.lifeToken(), texture};
  return texture;
}

TextureCache::Texture TextureCache::ForText(std::string_view line, int pixelSize, bool bold) {
  if (line.empty()) return {};
  std::string key;
  key.reserve(line.size() + 8);
  // The letter ends the digits of the size, so a line starting with digits cannot be mistaken for
  // part of it: size 24, bold, "7 left" gives "24b7 left".
  key.append(std::to_string(pixelSize)).push_back(bold ? 'b' : 'r');
  key.append(line);
  auto found = texts_.find(key);
  if (found != texts_.end()) {
    found->second.lastUsed = frame_;
    return found->second.texture;
  }
  TextEntry entry;
  if (TTF_Font* font = fonts_->Get(pixelSize, bold)) {
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, std::string(line).c_str(), SDL_Color{255, 255, 255, 255});
    entry.texture = FromSurface(renderer_, surface, false);
    entry.texture.id = ++lastId_;
    // The same pixels as RGBA rows, for the software blitter.
    if (SDL_Surface* rgba = surface != nullptr ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0) : nullptr) {
      const auto row = static_cast<std::size_t>(rgba->w) * 4;
      entry.rgba.resize(row * static_cast<std::size_t>(rgba->h));
      for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(entry.rgba.data() + row * static_cast<std::size_t>(y), static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch, row);
      }
      SDL_FreeSurface(rgba);
    }
    SDL_FreeSurface(surface);
  }
  entry.lastUsed = frame_;
  // Stored even when the font or the rendering failed, so the failure is not retried for each
  // request while the entry lasts.
  auto& kept = texts_[std::move(key)] = std::move(entry);
  // Set once the entry is in the map, where its buffer stays put until the entry is erased; the
  // returned copy's pointer is good only that long.
  if (!kept.rgba.empty()) kept.texture.pixels = kept.rgba.data();
  return kept.texture;
}

TextureCache::Texture TextureCache::White() {
  if (white_.texture == nullptr) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 255));
    white_ = FromSurface(renderer_, surface, true);
    // Points at a static constant, so these pixels need no storage in the cache.
    white_.pixels = kWhitePixel;
    white_.id = ++lastId_;
    SDL_FreeSurface(surface);
  }
  return white_;
}

void TextureCache::EndFrame() {
  ++frame_;
  // Sweeps run on each 60th frame, so entries can outlast the limit: a line last used at frame 1
  // is 119 frames old at frame 120 and goes at frame 180.
  if (frame_ % 60 != 0) return;
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > kTextKeepFrames) {
      SDL_DestroyTexture(it->second.texture.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    auto life = it->second.life.lock();
    // The token can outlive its object when something else holds it, so its alive flag is checked
    // too.
    if (!life || !life->alive) {
      SDL_DestroyTexture(it->second.texture.texture);
      it = sprites_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace render
