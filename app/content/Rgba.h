/*
 * A small colour value with helpers to build, lighten, layer and interpolate colours, each
 * returning a new value.
 */
#pragma once

namespace content {

// A colour with straight alpha, channels in [0, 1].
struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  // Takes 0xRRGGBB and ignores higher bits: 0xC62828 gives red 198 / 255, about 0.78.
  static constexpr Rgba Hex(unsigned rgb, float alpha = 1) {
    return Rgba{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
  }
  Rgba WithAlpha(float alpha) const { return Rgba{r, g, b, alpha}; }
  // Towards white (amount > 0) or black (amount < 0).
  Rgba Shade(float amount) const {
    // Moves a channel by a share of the distance left: 0.4 becomes 0.7 at amount 0.5 and 0.2 at
    // -0.5.
    auto towards = [amount](float c) { return amount >= 0 ? c + (1 - c) * amount : c * (1 + amount); };
    return Rgba{towards(r), towards(g), towards(b), a};
  }
  // `above` painted over `below` with this coverage (both straight alpha).
  static Rgba Over(Rgba below, Rgba above, float coverage) {
    float a = above.a * coverage;
    if (a <= 0) return below;
    if (a >= 1) return above;
    float outA = a + below.a * (1 - a);
    if (outA <= 0) return Rgba{0, 0, 0, 0};
    // Weights each colour by its visible alpha, then divides by the total to return to straight
    // alpha.
    auto channel = [&](float top, float bottom) { return (top * a + bottom * below.a * (1 - a)) / outA; };
    return Rgba{channel(above.r, below.r), channel(above.g, below.g), channel(above.b, below.b), outA};
  }
  // t is not clamped, so values outside 0 to 1 extrapolate past the two colours.
  static Rgba Mix(Rgba x, Rgba y, float t) {
    return Rgba{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
};

}  // namespace content
