#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "render/FontCache.h"
#include "ui/Sprite.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace render {

// Textures one renderer made from sprites and from lines of text. A sprite's texture lives
// while the sprite does (a sprite is immutable); text textures (white, tinted when drawn) that
// were not used for a while are dropped, so changing labels do not pile up.
class TextureCache {
 public:
  struct Texture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = false;  // every pixel fully opaque
    const std::uint8_t* pixels = nullptr;  // RGBA rows: the sprite's own, or the line's kept by the cache
    std::uint64_t id = 0;                  // never reused by another texture of the cache
  };

  TextureCache(SDL_Renderer* renderer, std::shared_ptr<FontCache> fonts) : renderer_(renderer), fonts_(std::move(fonts)) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  Texture ForSprite(const ui::Sprite& sprite);
  // An empty texture (no SDL texture) for an empty line or when the font is missing. White
  // glyphs, tinted when drawn.
  Texture ForText(std::string_view line, int pixelSize, bool bold);
  // A 1x1 white texture for images without a sprite.
  Texture White();
  // Drops what was not used in the last frames; call once per drawn frame.
  void EndFrame();

  std::size_t spriteCount() const { return sprites_.size(); }
  std::size_t textCount() const { return texts_.size(); }

 private:
  struct SpriteEntry {
    std::weak_ptr<engine::LifeToken> life;
    Texture texture;
  };
  struct TextEntry {
    Texture texture;
    std::uint64_t lastUsed = 0;
    std::vector<std::uint8_t> rgba;  // what texture.pixels points at
  };

  SDL_Renderer* renderer_;
  std::shared_ptr<FontCache> fonts_;
  std::unordered_map<const ui::Sprite*, SpriteEntry> sprites_;
  std::unordered_map<std::string, TextEntry> texts_;
  Texture white_;
  std::uint64_t frame_ = 0;
  std::uint64_t lastId_ = 0;
};

}  // namespace render
