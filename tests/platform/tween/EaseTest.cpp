/*
 * Checks each easing curve at its ends and two points between, and that progress outside the
 * range, or not a number, is held to the range.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tween/Ease.h"

namespace {

using tween::Ease;

TEST(EaseTest, CurvesAtTheirSamplePoints) {
  struct Case {
    Ease ease;
    float quarter;
    float half;
  };
  // The values follow from the formulas: at 0.25 InCubic is 0.25 cubed, 0.015625, and OutQuad is 1
  // - 0.75 squared, 0.4375.
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.5f},
      {Ease::InCubic, 0.015625f, 0.125f},
      {Ease::OutCubic, 0.578125f, 0.875f},
      {Ease::OutQuad, 0.4375f, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    EXPECT_FLOAT_EQ(tween::Evaluate(c.ease, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(tween::Evaluate(c.ease, 0.25f), c.quarter);
    EXPECT_FLOAT_EQ(tween::Evaluate(c.ease, 0.5f), c.half);
    EXPECT_FLOAT_EQ(tween::Evaluate(c.ease, 1.0f), 1.0f);
    // Out of range and NaN progress never leave [0, 1].
    EXPECT_FLOAT_EQ(tween::Evaluate(c.ease, 1.5f), 1.0f);
    EXPECT_FLOAT_EQ(tween::Evaluate(c.ease, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(tween::Evaluate(c.ease, std::nanf("")), 0.0f);
  }
  EXPECT_EQ(tween::kDefaultEase, Ease::OutQuad);
}

}  // namespace
