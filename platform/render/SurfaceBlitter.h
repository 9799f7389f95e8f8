#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct SDL_Surface;

namespace render {

// Scaled or tinted copies of RGBA pictures into a software renderer's RGBA surface. SDL's
// software renderer sends every pixel of such a copy through its general blitter, which made
// most of a frame's cost. This one samples, modulates and premultiplies a copy once per picture, source
// rectangle, size and tint (the nearest sample at the middle of each 16.16 step, colour and
// alpha modulation and blending by exact division by 255, as SDL does), keeps the result with
// its rows split into transparent, opaque and translucent runs, and then only copies opaque
// runs and blends translucent ones: the same pixels, a fraction of the work. It takes only the
// copies SDL would draw that way (scaled or tinted, inside the surface and the clip); the rest
// stays with SDL. Kept copies are bounded: those unused for a while go, and the least recently used go
// first when the byte limit is reached.
class SurfaceBlitter {
 public:
  struct Picture {
    std::uint64_t id = 0;                // the same id always means the same pixels
    const std::uint8_t* rgba = nullptr;  // rows of width * 4 bytes, top to bottom
    int width = 0;
    int height = 0;
  };
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  struct Modulation {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool blend = true;  // false: the source replaces what is under it
  };

  static constexpr std::size_t kDefaultByteLimit = std::size_t{96} << 20;  // a 1080p frame is 8 MB
  static constexpr std::uint64_t kKeepFrames = 120;

  explicit SurfaceBlitter(SDL_Surface* target, std::size_t byteLimit = kDefaultByteLimit) : target_(target), byteLimit_(byteLimit) {}

  // Whether Copy draws this copy: one SDL draws with the arithmetic above (scaled or tinted,
  // inside the surface and the renderer's `clip`).
  bool Takes(const Picture& picture, Rect source, Rect target, Modulation modulation, const Rect* clip) const;
  // Draws `source` of the picture onto `target` (surface pixels) under the renderer's `clip`,
  // only the part inside `area` when one is given (sampled as the whole copy, so the pixels
  // there are those of the whole copy). Returns false, drawing nothing, unless it Takes it.
  bool Copy(const Picture& picture, Rect source, Rect target, Modulation modulation, const Rect* clip, const Rect* area = nullptr);
  // Counts a drawn frame and drops the copies not used for kKeepFrames frames.
  void EndFrame();

  std::size_t keptCount() const { return kept_.size(); }
  std::size_t keptBytes() const { return keptBytes_; }

 private:
  enum class Run : std::uint8_t { Skip, Store, Blend };
  struct Span {
    int start;
    int length;
    Run run;
  };
  // A copy sampled at its target size: pixels ready to store (modulated) or to blend
  // (modulated and premultiplied), and each row's runs.
  struct Scaled {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<Span> spans;
    std::vector<std::size_t> rowSpans;  // row y's spans are [rowSpans[y], rowSpans[y + 1])
    std::uint64_t lastUsed = 0;
    std::size_t bytes() const { return pixels.size() * 4 + spans.size() * sizeof(Span) + rowSpans.size() * sizeof(std::size_t); }
  };
  struct Key {
    std::uint64_t picture;
    int sx, sy, sw, sh, w, h;
    std::uint32_t modulation;  // r, g, b, a
    bool blend;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };

  static Scaled Sample(const Picture& picture, Rect source, int width, int height, Modulation modulation);
  void Draw(const Scaled& scaled, Rect target, const Rect* area) const;
  void MakeRoom(std::size_t bytes);

  SDL_Surface* target_;
  std::size_t byteLimit_;
  std::unordered_map<Key, Scaled, KeyHash> kept_;
  std::size_t keptBytes_ = 0;
  std::uint64_t frame_ = 0;
};

}  // namespace render
