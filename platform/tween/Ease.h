#pragma once

namespace tween {

// How a tween's linear progress maps to the progress of the value it moves.
enum class Ease {
  Linear,
  InCubic,   // starts slowly, ends fast: t^3
  OutCubic,  // starts fast, settles slowly: 1 - (1 - t)^3
  OutQuad,   // starts fast, settles gently: 1 - (1 - t)^2
};

// The ease of a tween that is given none. Out-quad: a card or chip leaves at once and slows
// into its place, softer than out-cubic so that short moves do not look like jumps.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased progress of `progress`, which is clamped to [0, 1]; 0 and 1 map to themselves.
float Evaluate(Ease ease, float progress);

}  // namespace tween
