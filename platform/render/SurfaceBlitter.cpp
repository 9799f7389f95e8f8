/*
 * Draws scaled or tinted copies by preparing their pixels once and replaying them. Copy asks Takes
 * whether the request qualifies, looks the result up in kept_, and on a miss has Sample build the
 * pixels and their runs; Draw then writes them to the surface. MakeRoom and EndFrame remove
 * entries, by size and by age. Both rely on lastUsed, stamped from frame_, and keptBytes_ has to
 * change with each entry added or erased.
 */
#include "render/SurfaceBlitter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace render {

namespace {

constexpr std::uint32_t kOpaque = 255;

struct Channels {
  std::uint32_t r, g, b, a;
};

// RGBA bytes read as a little-endian word: A in the top byte.
Channels Split(std::uint32_t pixel) { return {pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF, pixel >> 24}; }

// Each channel must be at most 255, or its high bits would spill into the next one.
std::uint32_t Join(Channels c) { return c.r | c.g << 8 | c.b << 16 | c.a << 24; }

// Going through memcpy reads the word without requiring an aligned address.
std::uint32_t Load(const std::uint8_t* at) {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void Store(std::uint8_t* at, std::uint32_t value) { std::memcpy(at, &value, sizeof value); }

// x / 255 for every product of two channels (x < 65535), without a division.
constexpr std::uint32_t Div255(std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }
// Checks the rounding at multiples of 255: 509 gives (509 + 1 + 1) >> 8 = 1, while 510 gives (510
// + 1 + 1) >> 8 = 2.
static_assert(Div255(65025) == 255 && Div255(254) == 0 && Div255(255) == 1 && Div255(510) == 2 && Div255(509) == 1);

bool Inside(const SurfaceBlitter::Rect& inner, const SurfaceBlitter::Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

std::size_t SurfaceBlitter::KeyHash::operator()(const Key& key) const {
  std::size_t hash = std::hash<std::uint64_t>{}(key.picture);
  // Multiplying before each xor makes the position of a field matter, so swapping width and height
  // normally changes the hash.
  for (int value : {key.sx, key.sy, key.sw, key.sh, key.w, key.h, static_cast<int>(key.modulation), key.blend ? 1 : 0}) {
    hash = hash * 1099511628211ull ^ static_cast<std::size_t>(static_cast<unsigned>(value));
  }
  return hash;
}

bool SurfaceBlitter::Takes(const Picture& picture, Rect source, Rect target, Modulation modulation, const Rect* clip) const {
  if (target_ == nullptr || picture.rgba == nullptr || target_->format->format != SDL_PIXELFORMAT_RGBA32) return false;
  if (source.w <= 0 || source.h <= 0 || target.w <= 0 || target.h <= 0) return false;
  // An unscaled, untinted copy goes through SDL's own blender, which rounds its own way;
  // tinted ones go through the general blitter, as scaled ones do. Scaled copies cut by the
  // clip get their source rectangle recomputed by SDL, so they would sample differently.
  const bool modulates = modulation.r != 255 || modulation.g != 255 || modulation.b != 255 || modulation.a != 255;
  if (source.w == target.w && source.h == target.h && !modulates) return false;
  // Sample and Draw index the pixels without bounds checks of their own, so both rectangles have
  // to lie fully inside here.
  if (!Inside(source, Rect{0, 0, picture.width, picture.height}) || !Inside(target, Rect{0, 0, target_->w, target_->h})) return false;
  if (clip != nullptr && !Inside(target, *clip)) return false;
  // Sample shifts the source sizes left by 16 in 32-bit arithmetic; 65535 << 16 is 4294901760,
  // which still fits.
  return source.w <= 0xFFFF && source.h <= 0xFFFF && target.w <= 0xFFFF && target.h <= 0xFFFF;
}

bool SurfaceBlitter::Copy(const Picture& picture, Rect source, Rect target, Modulation modulation, const Rect* clip, const Rect* area) {
  if (!Takes(picture, source, target, modulation, clip)) return false;
  // The target's position is left out of the key, so the same copy drawn at several places shares
  // one entry.
  const Key key{picture.id, source.x, source.y, source.w, source.h, target.w, target.h,
                static_cast<std::uint32_t>(modulation.r) | static_cast<std::uint32_t>(modulation.g) << 8 |
                    static_cast<std::uint32_t>(modulation.b) << 16 | static_cast<std::uint32_t>(modulation.a) << 24,
                modulation.blend};
  auto found = kept_.find(key);
  if (found == kept_.end()) {
    Scaled scaled = Sample(picture, source, target.w, target.h, modulation);
    // A copy larger than the whole limit could not fit even in an empty cache, so it is drawn from
    // the local result and sampled again next time.
    if (scaled.bytes() > byteLimit_) {
      Draw(scaled, target, area);
      return true;
    }
    // Room is made before the insertion, so the new entry, whose lastUsed is still 0, cannot be
    // chosen for eviction itself.
    MakeRoom(scaled.bytes());
    keptBytes_ += scaled.bytes();
    found = kept_.emplace(key, std::move(scaled)).first;
  }
  found->second.lastUsed = frame_;
  Draw(found->second, target, area);
  return true;
}

SurfaceBlitter::Scaled SurfaceBlitter::Sample(const Picture& picture, Rect source, int width, int height, Modulation modulation) {
  Scaled scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  scaled.rowSpans.reserve(static_cast<std::size_t>(height) + 1);
  // Steps are 16.16 fixed point. Stretching 2 pixels to 4 gives a step of 32768 and a start of
  // 16384, so the positions 16384, 49152, 81920 and 114688 pick columns 0, 0, 1, 1. The step
  // rounds down, which keeps the last position below the source size.
  const std::uint32_t stepX = (static_cast<std::uint32_t>(source.w) << 16) / static_cast<std::uint32_t>(width);
  const std::uint32_t stepY = (static_cast<std::uint32_t>(source.h) << 16) / static_cast<std::uint32_t>(height);
  std::vector<std::size_t> columns(static_cast<std::size_t>(width));
  for (std::uint32_t i = 0, at = stepX / 2; i < columns.size(); ++i, at += stepX) {
    // Byte offsets within a row, worked out once because they are the same for each row.
    columns[i] = (static_cast<std::size_t>(source.x) + (at >> 16)) * 4;
  }
  const bool modulates = modulation.r != 255 || modulation.g != 255 || modulation.b != 255 || modulation.a != 255;
  const std::size_t sourcePitch = static_cast<std::size_t>(picture.width) * 4;
  std::uint32_t* out = scaled.pixels.data();
  for (std::uint32_t y = 0, at = stepY / 2; y < static_cast<std::uint32_t>(height); ++y, at += stepY) {
    const std::uint8_t* row = picture.rgba + (static_cast<std::size_t>(source.y) + (at >> 16)) * sourcePitch;
    scaled.rowSpans.push_back(scaled.spans.size());
    for (int x = 0; x < width; ++x, ++out) {
      Channels s = Split(Load(row + columns[static_cast<std::size_t>(x)]));
      if (modulates) s = {Div255(s.r * modulation.r), Div255(s.g * modulation.g), Div255(s.b * modulation.b), Div255(s.a * modulation.a)};
      Run run = Run::Store;
      if (modulation.blend && s.a == 0) {
        run = Run::Skip;  // nothing over a pixel leaves it as it is
      } else if (modulation.blend && s.a != kOpaque) {
        run = Run::Blend;
        // Colour is multiplied by alpha now, so Draw only has to weigh the destination. Red 200 at
        // alpha 128 becomes 25600 / 255, rounded down to 100.
        s = {Div255(s.r * s.a), Div255(s.g * s.a), Div255(s.b * s.a), s.a};
      }
      *out = Join(s);
      // rowSpans.back() is the span count when this row began, so the second test stops a run from
      // continuing one of the row above.
      if (!scaled.spans.empty() && scaled.spans.size() > scaled.rowSpans.back() && scaled.spans.back().run == run) {
        ++scaled.spans.back().length;
      } else {
        scaled.spans.push_back(Span{x, 1, run});
      }
    }
  }
  // The closing entry gives the last row an end, since Draw reads rowSpans[y + 1].
  scaled.rowSpans.push_back(scaled.spans.size());
  scaled.spans.shrink_to_fit();
  return scaled;
}

void SurfaceBlitter::Draw(const Scaled& scaled, Rect target, const Rect* area) const {
  auto* const pixels = static_cast<std::uint8_t*>(target_->pixels);
  const auto pitch = static_cast<std::size_t>(target_->pitch);
  // The rows and columns of the copy inside the area.
  int left = 0, top = 0, right = scaled.width, bottom = scaled.height;
  if (area != nullptr) {
    // Moves the area from surface to copy coordinates: with the target at x 100, an area at x 120
    // of width 30 covers columns 20 to 49.
    left = std::max(left, area->x - target.x), right = std::min(right, area->x + area->w - target.x);
    top = std::max(top, area->y - target.y), bottom = std::min(bottom, area->y + area->h - target.y);
  }
  // An area wholly above the target makes bottom negative; without the clamp the unsigned cast
  // would turn it into a huge row count.
  for (auto y = static_cast<std::size_t>(std::max(top, 0)); y < static_cast<std::size_t>(std::max(bottom, 0)); ++y) {
    std::uint8_t* row = pixels + (static_cast<std::size_t>(target.y) + y) * pitch + static_cast<std::size_t>(target.x) * 4;
    const std::uint32_t* from = scaled.pixels.data() + y * static_cast<std::size_t>(scaled.width);
    for (std::size_t i = scaled.rowSpans[y]; i < scaled.rowSpans[y + 1]; ++i) {
      Span span = scaled.spans[i];
      // Trims the run to the area's columns; one that lies outside ends up with start >= end and
      // is skipped.
      const int start = std::max(span.start, left), end = std::min(span.start + span.length, right);
      if (span.run == Run::Skip || start >= end) continue;
      span.start = start, span.length = end - start;
      std::uint8_t* to = row + static_cast<std::size_t>(span.start) * 4;
      if (span.run == Run::Store) {
        std::memcpy(to, from + span.start, static_cast<std::size_t>(span.length) * 4);
        continue;
      }
      for (int x = span.start; x < span.start + span.length; ++x, to += 4) {
        const Channels s = Split(from[x]);
        const Channels d = Split(Load(to));
        const std::uint32_t keep = kOpaque - s.a;
        // The source is already premultiplied, so it is added as it is. Red 100 at alpha 128 over
        // red 255 gives 100 + Div255(127 * 255) = 227. A premultiplied channel is at most s.a and
        // the kept part at most 255 - s.a, so no sum exceeds 255.
        Store(to, Join({s.r + Div255(keep * d.r), s.g + Div255(keep * d.g), s.b + Div255(keep * d.b), s.a + Div255(keep * d.a)}));
      }
    }
  }
}

void SurfaceBlitter::MakeRoom(std::size_t bytes) {
  // Erases the entry with the oldest stamp until the new bytes fit, scanning the whole map each
  // time.
  while (!kept_.empty() && keptBytes_ + bytes > byteLimit_) {
    auto oldest = std::min_element(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) { return a.second.lastUsed < b.second.lastUsed; });
    keptBytes_ -= oldest->second.bytes();
    kept_.erase(oldest);
  }
}

void SurfaceBlitter::EndFrame() {
  ++frame_;
  for (auto it = kept_.begin(); it != kept_.end();) {
    // A copy last used at frame 10 survives through frame 130 and is dropped when the count
    // reaches 131.
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      keptBytes_ -= it->second.bytes();
      it = kept_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace render
