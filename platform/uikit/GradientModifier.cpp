/*
 * Sorts the stops once when they are set, so a lookup can scan for the first stop at or past the
 * position and blend it with the one before.
 */
#include "uikit/GradientModifier.h"

#include <algorithm>
#include <cmath>

namespace uikit {

namespace {

engine::Color Mix(engine::Color a, engine::Color b, float t) {
  return engine::Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

GradientModifier::GradientModifier() : stops_{{0, engine::Color::White()}, {1, engine::Color::White()}} {}

void GradientModifier::SetStops(std::vector<Stop> stops) {
  // Stability keeps stops at equal positions in the given order, which decides the colours on
  // either side of a hard edge.
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.position < b.position; });
  stops_ = std::move(stops);
}

engine::Color GradientModifier::Evaluate(float position) const {
  if (stops_.empty()) return engine::Color::White();
  float t = std::isnan(position) ? 0 : std::clamp(position, 0.0f, 1.0f);
  if (t <= stops_.front().position) return stops_.front().color;
  for (std::size_t i = 1; i < stops_.size(); ++i) {
    const Stop& low = stops_[i - 1];
    const Stop& high = stops_[i];
    if (t <= high.position) {
      float span = high.position - low.position;
      // Between stops at 0.2 and 0.6, a position of 0.3 blends a quarter of the way.
      return span > 0 ? Mix(low.color, high.color, (t - low.position) / span) : high.color;
    }
  }
  return stops_.back().color;
}

}  // namespace uikit
