// The blitter's copies against SDL's software renderer drawing the same copies: the pixels must
// be the same, byte for byte, for every kind of copy it takes (cut to an area, those of the
// whole copy there); the copies it refuses leave the surface alone; and what it keeps stays
// within its bounds.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <random>
#include <vector>

#include "render/SurfaceBlitter.h"

namespace {

using render::SurfaceBlitter;

// Runs the same copies through SurfaceBlitter and through SDL's software renderer and demands
// identical bytes on a 96 by 64 surface. Noise makes repeatable pixels, Picture holds a source,
// Surface holds a target, and DrawnBySdl produces the reference result. The first test covers
// copies the blitter takes, freshly made, repeated and cut to an area. The second covers copies it
// turns down, and the third the limits on what it keeps between frames.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

// Pixels with every kind of alpha: clear, opaque and in between.
std::vector<std::uint8_t> Noise(int width, int height, unsigned seed, bool opaque) {
  // The standard fixes the output of mt19937 for a given seed, so the pictures are the same on
  // each run and platform.
  std::mt19937 random(seed);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>(random() & 0xFF);
    const unsigned kind = random() % 3;
    // Without `opaque`, about a third of the pixels become 255, a third 0, and the rest take a
    // random alpha. With it, all are 255.
    rgba[i + 3] = opaque || kind == 0 ? 255 : kind == 1 ? 0 : static_cast<std::uint8_t>(random() & 0xFF);
  }
  return rgba;
}

// Owns one SDL surface and frees it at the end of its scope. A blitter or renderer drawing into it
// must not be used after that.
struct Surface {
  explicit Surface(const std::vector<std::uint8_t>& background)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32)) {
    Fill(background);
  }
  void Fill(const std::vector<std::uint8_t>& background) {
    for (int y = 0; y < kHeight; ++y) {
      // Copied row by row because SDL may pad its rows: the pitch can be larger than the 384 bytes
      // that 96 pixels take.
      std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch, background.data() + y * kWidth * 4, kWidth * 4);
    }
  }
  ~Surface() { SDL_FreeSurface(surface); }
  // Returns the rows packed without padding, so that two results can be compared as plain vectors.
  std::vector<std::uint8_t> Pixels() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(out.data() + y * kWidth * 4, static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch, kWidth * 4);
    }
    return out;
  }
  SDL_Surface* surface;
};

struct Picture {
  Picture(int width, int height, unsigned seed, bool opaque) : width(width), height(height), rgba(Noise(width, height, seed, opaque)) {}
  // The view points into `rgba` and copies nothing, so the Picture has to outlive its use.
  SurfaceBlitter::Picture View(std::uint64_t id = 1) const { return {id, rgba.data(), width, height}; }
  int width, height;
  std::vector<std::uint8_t> rgba;
};

// What SDL's software renderer draws for the copy.
std::vector<std::uint8_t> DrawnBySdl(const Picture& picture, SDL_Rect source, SDL_Rect target, SurfaceBlitter::Modulation m,
                                     const std::vector<std::uint8_t>& background) {
  Surface canvas(background);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(canvas.surface);
  // SDL asks for a pointer to mutable pixels although they are merely read here. The surface
  // borrows them, while the texture made from it takes its own copy, which is why `from` can be
  // freed at once.
  SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgba.data()), picture.width, picture.height, 32,
                                                         picture.width * 4, SDL_PIXELFORMAT_RGBA32);
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, from);
  SDL_FreeSurface(from);
  SDL_SetTextureColorMod(texture, m.r, m.g, m.b);
  SDL_SetTextureAlphaMod(texture, m.a);
  // Without blending the source replaces the target, alpha included, instead of being mixed with
  // it.
  SDL_SetTextureBlendMode(texture, m.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_RenderCopy(renderer, texture, &source, &target);
  // SDL queues render commands; the flush makes sure the copy has reached the canvas before its
  // pixels are read.
  SDL_RenderFlush(renderer);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  return canvas.Pixels();
}

TEST(SurfaceBlitterTest, CopiesItTakesHaveSdlsPixels) {
  struct Case {
    const char* what;
    SDL_Rect source, target;
    SurfaceBlitter::Modulation modulation;
    bool opaque;
  };
  // The sources fit the 48 by 40 picture and the targets fit the surface, so no copy is turned
  // down for its bounds. The first one scales 24 to 61 and 16 to 43, roughly 2.5 and 2.7 times.
  // The two cases that do not blend are the ones with opaque pictures.
  const Case cases[] = {
      {"up by a ratio that is not whole", {0, 0, 24, 16}, {3, 5, 61, 43}, {}, false},
      {"down", {0, 0, 48, 40}, {10, 2, 17, 23}, {}, false},
      {"a piece of the picture (a sliced edge)", {8, 0, 32, 8}, {0, 0, 90, 8}, {}, false},
      {"faded", {0, 0, 48, 40}, {1, 1, 70, 50}, {255, 255, 255, 224, true}, false},
      {"tinted and faded", {0, 0, 48, 40}, {1, 1, 70, 50}, {200, 90, 30, 128, true}, false},
      {"opaque, replacing what is under it", {0, 0, 24, 16}, {0, 0, 96, 64}, {255, 255, 255, 255, false}, true},
      {"opaque and tinted", {4, 4, 20, 10}, {2, 7, 80, 33}, {120, 255, 60, 255, false}, true},
      {"unscaled and tinted (a label)", {0, 0, 48, 40}, {30, 9, 48, 40}, {230, 180, 40, 255, true}, false},
      {"unscaled and faded (a frame's corner)", {0, 0, 24, 24}, {3, 4, 24, 24}, {255, 255, 255, 140, true}, false},
  };
  // The background has mixed alpha too, so blending onto clear and half-clear pixels is compared
  // as well.
  const std::vector<std::uint8_t> background = Noise(kWidth, kHeight, 7, false);
  for (const Case& c : cases) {
    const Picture picture(48, 40, 11, c.opaque);
    const std::vector<std::uint8_t> expected = DrawnBySdl(picture, c.source, c.target, c.modulation, background);
    Surface canvas(background);
    // A new blitter for each case, so the count of kept copies below starts from nothing.
    SurfaceBlitter blitter(canvas.surface);
    const SurfaceBlitter::Rect source{c.source.x, c.source.y, c.source.w, c.source.h};
    const SurfaceBlitter::Rect target{c.target.x, c.target.y, c.target.w, c.target.h};
    ASSERT_TRUE(blitter.Copy(picture.View(), source, target, c.modulation, nullptr)) << c.what;
    EXPECT_TRUE(canvas.Pixels() == expected) << c.what;
    // Drawn again from what it kept: the same pixels.
    canvas.Fill(background);
    ASSERT_TRUE(blitter.Copy(picture.View(), source, target, c.modulation, nullptr));
    EXPECT_TRUE(canvas.Pixels() == expected) << c.what;
    // Still one after two identical copies: the second did not add another entry.
    EXPECT_EQ(blitter.keptCount(), 1u) << c.what;
    // Cut to an area: the whole copy's pixels inside it, nothing outside.
    const SurfaceBlitter::Rect area{c.target.x + c.target.w / 3, c.target.y + 2, c.target.w / 2, c.target.h / 2};
    canvas.Fill(background);
    ASSERT_TRUE(blitter.Copy(picture.View(), source, target, c.modulation, nullptr, &area));
    const std::vector<std::uint8_t> cut = canvas.Pixels();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const bool inside = x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        // Compares the four bytes of one pixel and stops at the first mismatch, which names the
        // case and the place.
        ASSERT_EQ(std::memcmp(&cut[at], inside ? &expected[at] : &background[at], 4), 0) << c.what << " at " << x << "," << y;
      }
    }
  }
}

TEST(SurfaceBlitterTest, CopiesSdlDrawsAnotherWayAreLeftToIt) {
  const Picture picture(48, 40, 3, false);
  const std::vector<std::uint8_t> background = Noise(kWidth, kHeight, 5, false);
  Surface canvas(background);
  SurfaceBlitter blitter(canvas.surface);
  // Covers 10 to 50 in both directions.
  const SurfaceBlitter::Rect clip{10, 10, 40, 40};
  struct Case {
    const char* what;
    SurfaceBlitter::Rect source, target;
    const SurfaceBlitter::Rect* clip;
  };
  // In numbers: 80 + 30 = 110 passes the width of 96, 20 + 40 = 60 passes the clip's edge at 50,
  // and 40 + 20 = 60 passes the picture's width of 48.
  const Case cases[] = {
      {"neither scaled nor tinted", {0, 0, 20, 20}, {5, 5, 20, 20}, nullptr},
      {"partly outside the surface", {0, 0, 20, 20}, {80, 50, 30, 30}, nullptr},
      {"cut by the clip", {0, 0, 20, 20}, {20, 20, 40, 40}, &clip},
      {"a source outside the picture", {40, 0, 20, 20}, {0, 0, 30, 30}, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(blitter.Copy(picture.View(), c.source, c.target, {}, c.clip)) << c.what;
    // A refusal must leave no trace, since the caller then has to draw the copy some other way. It
    // also lets the cases share one canvas.
    EXPECT_TRUE(canvas.Pixels() == background) << c.what;
  }
  // The target ends at 12 + 30 = 42, within the clip, so a clip alone is no ground for refusing.
  EXPECT_TRUE(blitter.Copy(picture.View(), {0, 0, 20, 20}, {12, 12, 30, 30}, {}, &clip)) << "inside the clip";
}

TEST(SurfaceBlitterTest, KeptCopiesStayWithinTheirBounds) {
  const Picture picture(48, 40, 3, false);
  Surface canvas(Noise(kWidth, kHeight, 5, false));
  // Room for about two 40x40 copies.
  SurfaceBlitter blitter(canvas.surface, 2 * 40 * 40 * 4 + 4096);
  // At four bytes a pixel the ten sizes from 30 to 39 need 47940 bytes together, against a limit
  // of 16896, so earlier copies have to give way.
  for (int size = 30; size < 40; ++size) {
    ASSERT_TRUE(blitter.Copy(picture.View(), {0, 0, 48, 40}, {0, 0, size, size}, {}, nullptr));
    blitter.EndFrame();
    // Checked after EndFrame, at the close of each frame.
    EXPECT_LE(blitter.keptBytes(), 2u * 40 * 40 * 4 + 4096);
  }
  EXPECT_GE(blitter.keptCount(), 1u);
  // A copy bigger than the limit is drawn and not kept.
  SurfaceBlitter small(canvas.surface, 1024);
  // 90 by 60 pixels take 21600 bytes, far over the limit of 1024, yet the copy must still succeed.
  EXPECT_TRUE(small.Copy(picture.View(), {0, 0, 48, 40}, {0, 0, 90, 60}, {}, nullptr));
  EXPECT_EQ(small.keptCount(), 0u);
  // Copies not drawn for a while go; the one drawn every frame stays.
  for (std::uint64_t frame = 0; frame <= SurfaceBlitter::kKeepFrames; ++frame) {
    ASSERT_TRUE(blitter.Copy(picture.View(2), {0, 0, 48, 40}, {0, 0, 20, 20}, {}, nullptr));
    blitter.EndFrame();
  }
  EXPECT_EQ(blitter.keptCount(), 1u);
}

}  // namespace
