#pragma once

#include <algorithm>
#include <cmath>

namespace content {

// Signed distances (negative inside) of the basic shapes the pictures are made of, in the
// units of the point given; y grows downwards as in the pictures.
class Sdf {
 public:
  // Plain Euclidean length; std::hypot's care for overflow costs too much per pixel here.
  static float Length(float x, float y) { return std::sqrt(x * x + y * y); }

  static float Circle(float x, float y, float cx, float cy, float radius) { return Length(x - cx, y - cy) - radius; }

  // A box centred at (cx, cy) with half extents (hx, hy) and rounded corners.
  static float RoundedBox(float x, float y, float cx, float cy, float hx, float hy, float radius) {
    float qx = std::abs(x - cx) - hx + radius;
    float qy = std::abs(y - cy) - hy + radius;
    float outside = Length(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  }

  // A line segment from (ax, ay) to (bx, by) with round ends, `halfWidth` thick each side.
  static float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float length = dx * dx + dy * dy;
    float t = length > 0 ? std::clamp((px * dx + py * dy) / length, 0.0f, 1.0f) : 0;
    return Length(px - dx * t, py - dy * t) - halfWidth;
  }

  // An ellipse (approximate distance, exact on the axes), good for anti-aliased edges.
  static float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    float k = Length(nx, ny);
    if (k == 0) return -std::min(rx, ry);
    float gradient = Length(nx / rx, ny / ry);
    return (k - 1) * k / std::max(gradient, 1e-6f);
  }

  // A rhombus with half extents (hx, hy).
  static float Rhombus(float x, float y, float cx, float cy, float hx, float hy) {
    float ax = std::abs(x - cx), ay = std::abs(y - cy);
    return (hy * ax + hx * ay - hx * hy) / Length(hx, hy);
  }

  // A triangle pointing down: top edge from (cx - hw, top) to (cx + hw, top), tip at (cx, tip).
  static float DownTriangle(float x, float y, float cx, float top, float hw, float tip) {
    float height = tip - top;
    float side = (height * std::abs(x - cx) + hw * (y - top) - hw * height) / Length(height, hw);
    return std::max(side, top - y);
  }

  static float Union(float a, float b) { return std::min(a, b); }
  static float Subtract(float a, float b) { return std::max(a, -b); }
  static float Intersect(float a, float b) { return std::max(a, b); }
};

}  // namespace content
