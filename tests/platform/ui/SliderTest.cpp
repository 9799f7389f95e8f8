/*
 * Checks that a slider keeps its value within its bounds, reports real changes only, and stays in
 * step with its fill, its handle and the pointer. The fixture records each raised value in order,
 * so a missing or extra notification shows up in the comparison. Minimum and maximum are set one
 * at a time, so they can be crossed for a moment, and several tests depend on the slider coping
 * with that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "UiTestSupport.h"
#include "ui/InputRouter.h"
#include "ui/Slider.h"

namespace {

struct SliderFixture : uitest::UiFixture, testing::Test {
  engine::GameObject& track = Place(root, "Slider", {0, 0}, {200, 20});
  ui::Image& trackImage = track.AddComponent<ui::Image>();
  ui::Slider& slider = track.AddComponent<ui::Slider>();
  std::vector<float> raised;

  SliderFixture() {
    slider.onValueChanged.Add([this](float v) { raised.push_back(v); });
  }
};

struct ClampCase {
  float min, max;
  bool whole;
  float set;
  float expected;
};

TEST_F(SliderFixture, EverySetKeepsTheValueWithinTheBounds) {
  // Rounding comes before clamping: 2.6 becomes 3 and is then held to 2.5.
  const ClampCase cases[] = {
      {0, 10, false, 5.5f, 5.5f},  {0, 10, false, -3, 0},      {0, 10, false, 42, 10},
      {0, 10, true, 5.5f, 6},      {0, 10, true, 2.4f, 2},     {0.5f, 2.5f, true, 2.6f, 2.5f},  // bounds win over rounding
      {10, 0, false, 5, 5},        {10, 0, false, 20, 10},     {10, 0, false, -5, 0},           // min above max: bounds swap
      {3, 3, false, 7, 3},         {0, 10, false, std::numeric_limits<float>::infinity(), 10},
  };
  // One slider serves all the cases and keeps the bounds and value of the case before, so the
  // value is set last, once the new bounds and rounding are in place.
  for (const ClampCase& c : cases) {
    slider.SetMinValue(c.min);
    slider.SetMaxValue(c.max);
    slider.SetWholeNumbers(c.whole);
    slider.SetValue(c.set);
    EXPECT_FLOAT_EQ(slider.value(), c.expected) << c.min << ".." << c.max << " whole " << c.whole << " set " << c.set;
  }
}

TEST_F(SliderFixture, ValueChangedIsRaisedOnlyWhenTheValueChanges) {
  slider.SetMaxValue(100);
  slider.SetValue(40);
  slider.SetValue(40);           // same value: nothing
  slider.SetValue(500);          // clamped to 100
  slider.SetValue(100);          // already 100
  slider.SetValue(std::nanf(""));  // ignored
  // Moves the value to 10 silently, so the list below has no entry for it.
  slider.SetValueWithoutNotify(10);
  slider.SetMaxValue(5);         // re-clamps 10 to 5 and tells
  slider.SetMinValue(0);         // nothing moves
  EXPECT_EQ(raised, (std::vector<float>{40, 100, 5}));
  EXPECT_FLOAT_EQ(slider.value(), 5);
}

TEST_F(SliderFixture, RangeSetInSequenceEndsOnTheLastSet) {
  // The raise window sets minimum, maximum and value one after another; a new minimum above
  // the old maximum must not lose the final value.
  slider.SetMaxValue(100);
  slider.SetValue(50);
  // For the moment the minimum is 500 and the maximum 100, which the slider treats as the range
  // 100 to 500.
  slider.SetMinValue(500);
  slider.SetMaxValue(2000);
  slider.SetValue(500);
  EXPECT_FLOAT_EQ(slider.value(), 500);
  EXPECT_FLOAT_EQ(slider.normalizedValue(), 0);
}

TEST_F(SliderFixture, FillAndHandleFollowTheValueAndPointerSetsIt) {
  auto& fill = Place(track, "Fill", {0, 0}, {0, 0});
  auto& handle = Place(track, "Handle", {0, 0}, {10, 0});
  slider.SetFillRect(&fill);
  slider.SetHandleRect(&handle);
  slider.SetMinValue(0);
  slider.SetMaxValue(10);
  slider.SetValue(2.5f);
  // 2.5 of 10 is a quarter of the track: the fill ends there and the handle is anchored there.
  EXPECT_FLOAT_EQ(fill.transform().anchorMax().x, 0.25f);
  EXPECT_FLOAT_EQ(handle.transform().anchorMin().x, 0.25f);

  // Press at 3/4 of the track, then drag to its far end and beyond.
  ui::InputRouter router;
  router.SetCanvases({&canvas});
  engine::Rect area = track.transform().worldRect();
  router.PointerDown(Screen({area.x + area.width * 0.75f, area.center().y}));
  EXPECT_FLOAT_EQ(slider.value(), 7.5f);
  // 50 past the end of the track, yet the value stops at the maximum.
  router.PointerMove(Screen({area.x + area.width + 50, area.center().y}));
  router.PointerUp(Screen({area.x + area.width + 50, area.center().y}));
  EXPECT_FLOAT_EQ(slider.value(), 10);

  slider.SetInteractable(false);
  // One unit from the left end would bring the value close to 0 if the slider still reacted.
  router.PointerDown(Screen({area.x + 1, area.center().y}));
  router.PointerUp(Screen({area.x + 1, area.center().y}));
  EXPECT_FLOAT_EQ(slider.value(), 10);
}

}  // namespace
