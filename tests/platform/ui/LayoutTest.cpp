/*
 * Builds small trees of panels, rows and labels, runs a layout pass and compares the resulting
 * rectangles with sums worked out by hand. Most tests force the pass on one transform; the size
 * listener test steps the driver instead, to show that the canvas runs layout by itself in a
 * frame. Settings made on a group or fitter are checked after such a pass, not straight after the
 * setter. The last test stands apart and checks the canvas's scale and its point conversion.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "ui/ApproximateTextMeasurer.h"
#include "ui/ContentSizeFitter.h"
#include "ui/HorizontalLayoutGroup.h"
#include "ui/Layout.h"
#include "ui/LayoutElement.h"
#include "ui/RectSizeListener.h"
#include "ui/Text.h"
#include "ui/VerticalLayoutGroup.h"

namespace {

using engine::Rect;
using engine::Vector2;

struct LayoutFixture : uitest::UiFixture, testing::Test {
  engine::GameObject& panel = Place(root, "Panel", {0, 0}, {300, 400});

  // Rows come back in the order they were created, which is also their sibling order, so rows[0]
  // is the child a group places first unless it is reversed.
  std::vector<engine::GameObject*> AddRows(std::initializer_list<Vector2> sizes) {
    std::vector<engine::GameObject*> rows;
    for (Vector2 size : sizes) rows.push_back(&Place(panel, "Row", {0, 0}, size));
    return rows;
  }
  // A child's rectangle relative to the panel's top-left corner, y down (as layouts think).
  Rect FromTopLeft(const engine::GameObject& child) const {
    Rect p = panel.transform().worldRect();
    Rect c = child.transform().worldRect();
    // World y runs up, so the distance is taken between the two top edges. In a panel 400 high, a
    // child whose top is 395 above the panel's bottom gets y = 400 - 395 = 5.
    return Rect{c.x - p.x, (p.y + p.height) - (c.y + c.height), c.width, c.height};
  }
};

TEST_F(LayoutFixture, VerticalGroupStacksWithPaddingSpacingAlignmentAndReverse) {
  auto& group = panel.AddComponent<ui::VerticalLayoutGroup>();
  // Left 10, right 20, top 5, bottom 0: this leaves an inner width of 300 - 30 = 270.
  group.SetPadding({10, 20, 5, 0});
  group.SetSpacing(4);
  group.SetChildAlignment(ui::TextAnchor::UpperCenter);
  auto rows = AddRows({{100, 30}, {50, 20}});
  ui::Layout::ForceRebuildImmediate(panel.transform());
  // Centred in the 270 wide inner area that starts at x 10.
  EXPECT_EQ(FromTopLeft(*rows[0]), (Rect{10 + (270 - 100) / 2.0f, 5, 100, 30}));
  // The second row starts at 5 + 30 + 4 = 39.
  EXPECT_EQ(FromTopLeft(*rows[1]), (Rect{10 + (270 - 50) / 2.0f, 39, 50, 20}));
  EXPECT_FLOAT_EQ(group.preferredHeight(), 5 + 30 + 4 + 20);

  group.SetReverseArrangement(true);
  group.SetChildAlignment(ui::TextAnchor::LowerRight);
  ui::Layout::ForceRebuildImmediate(panel.transform());
  // The content block (54 high) sits at the bottom; the last child comes first.
  EXPECT_EQ(FromTopLeft(*rows[1]), (Rect{280 - 50, 400 - 54, 50, 20}));
  // The right padding puts the right edge at 280. The block starts at 346, so this row follows at
  // 346 + 20 + 4 = 370.
  EXPECT_EQ(FromTopLeft(*rows[0]), (Rect{280 - 100, 400 - 30, 100, 30}));
}

TEST_F(LayoutFixture, HorizontalGroupControlsAndExpandsChildren) {
  auto& group = panel.AddComponent<ui::HorizontalLayoutGroup>();
  group.SetSpacing(10);
  group.SetChildControl(true, true);
  // Surplus is shared out across the width only, so heights stay at what each child prefers.
  group.SetChildForceExpand(true, false);
  auto rows = AddRows({{0, 0}, {0, 0}});
  auto& fixedWidth = rows[0]->AddComponent<ui::LayoutElement>();
  fixedWidth.SetPreferredWidth(80);
  fixedWidth.SetPreferredHeight(50);
  // Shares the panel but takes no part in the layout: the surplus is split between two children,
  // not three, and the overlay keeps its own size.
  auto& ignored = Place(panel, "Overlay", {7, 7}, {33, 33});
  ignored.AddComponent<ui::LayoutElement>().SetIgnoreLayout(true);
  ui::Layout::ForceRebuildImmediate(panel.transform());
  // 300 - 10 spacing - 80 preferred = 210 surplus shared by both flexible children.
  EXPECT_EQ(FromTopLeft(*rows[0]), (Rect{0, 0, 80 + 105, 50}));
  // x is 185 + 10 spacing. With no preferred size, this child gets its width from the surplus
  // alone and its height stays 0.
  EXPECT_EQ(FromTopLeft(*rows[1]), (Rect{195, 0, 105, 0}));
  EXPECT_EQ(ignored.transform().sizeDelta(), (Vector2{33, 33}));
}

TEST_F(LayoutFixture, FitterSizesToALabelAndItsStepsRunHorizontalFirst) {
  // Each override runs the real step first and records afterwards, so an entry shows the size that
  // step left behind.
  struct RecordingFitter : ui::ContentSizeFitter {
    // Has no initial value, so it must be set before the first layout pass calls one of the steps.
    std::vector<std::pair<char, Vector2>>* journal;
    void SetLayoutHorizontal() override {
      ui::ContentSizeFitter::SetLayoutHorizontal();
      journal->push_back({'h', transform().sizeDelta()});
    }
    void SetLayoutVertical() override {
      ui::ContentSizeFitter::SetLayoutVertical();
      journal->push_back({'v', transform().sizeDelta()});
    }
  };
  std::vector<std::pair<char, Vector2>> journal;
  auto& bubble = Place(panel, "Bubble", {0, 0}, {10, 10});
  auto& label = bubble.AddComponent<ui::Text>();
  label.SetFontSize(20);
  label.SetText("ab cd");
  auto& fitter = bubble.AddComponent<RecordingFitter>();
  fitter.journal = &journal;
  fitter.SetHorizontalFit(ui::FitMode::PreferredSize);
  fitter.SetVerticalFit(ui::FitMode::PreferredSize);
  ui::Layout::ForceRebuildImmediate(bubble.transform());

  // "ab cd" is four letters and one space, each scaled by the font size of 20.
  const float width = 4 * ui::ApproximateTextMeasurer::kCharacterWidth * 20 + ui::ApproximateTextMeasurer::kSpaceWidth * 20;
  const float line = ui::ApproximateTextMeasurer::Shared().LineHeight(20, false);
  // Stops the test here on a mismatch, because the lines below index into the journal.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].first, 'h');
  EXPECT_FLOAT_EQ(journal[0].second.x, width);
  EXPECT_FLOAT_EQ(journal[0].second.y, 10);  // the vertical step has not run yet
  EXPECT_EQ(journal[1].first, 'v');
  EXPECT_FLOAT_EQ(journal[1].second.y, line);
}

TEST_F(LayoutFixture, WrappedLabelGrowsInHeightInsideAControllingColumn) {
  auto& group = panel.AddComponent<ui::VerticalLayoutGroup>();
  group.SetChildControl(true, true);
  auto& labelObject = Place(panel, "Label", {0, 0}, {0, 0});
  auto& label = labelObject.AddComponent<ui::Text>();
  label.SetFontSize(20);
  label.SetText("один два три чотири п'ять шість сім вісім дев'ять десять");  // wider than 300
  ui::Layout::ForceRebuildImmediate(panel.transform());
  EXPECT_FLOAT_EQ(labelObject.transform().size().x, 300);
  EXPECT_GT(label.lines().size(), 1u);
  // The height depends on the line count, which depends on the width, so the column has to settle
  // the width of 300 before it asks for the height.
  EXPECT_FLOAT_EQ(labelObject.transform().size().y, static_cast<float>(label.lines().size()) * label.lineHeight());
}

TEST_F(LayoutFixture, CanvasPassRunsEachFrameAndTellsSizeListenersOnce) {
  struct Listener : engine::Component, ui::RectSizeListener {
    std::vector<Vector2> seen;
    void OnRectSizeChanged() override { seen.push_back(transform().size()); }
  };
  auto& group = panel.AddComponent<ui::VerticalLayoutGroup>();
  group.SetChildControl(true, false);
  group.SetChildForceExpand(true, false);
  auto rows = AddRows({{10, 10}});
  auto& listener = rows[0]->AddComponent<Listener>();
  driver.Step();
  driver.Step();
  panel.transform().SetSizeDelta({500, 400});
  driver.Step();
  // The second step changes nothing and so adds no entry. The height stays at 10 because the group
  // controls the width only.
  EXPECT_EQ(listener.seen, (std::vector<Vector2>{{300, 10}, {500, 10}}));
}

TEST(CanvasTest, ScaleBlendsWidthAndHeightRatios) {
  engine::Runtime runtime;
  auto& canvas = uitest::UiFixture::MakeCanvas(runtime.scenes().activeScene().CreateRoot("Canvas"));
  canvas.SetReferenceResolution({1920, 1080});
  canvas.SetMatchWidthOrHeight(0);
  canvas.SetScreenSize({960, 1080});
  EXPECT_FLOAT_EQ(canvas.scaleFactor(), 0.5f);
  canvas.SetMatchWidthOrHeight(1);
  EXPECT_FLOAT_EQ(canvas.scaleFactor(), 1);
  canvas.SetMatchWidthOrHeight(0.5f);
  // The ratios are 0.5 and 1, and the halfway blend is their geometric mean, sqrt(0.5 * 1) =
  // 0.7071, not the average of 0.75.
  EXPECT_NEAR(canvas.scaleFactor(), 0.70710678f, 1e-5);
  EXPECT_NEAR(canvas.transform().size().x, 960 / 0.70710678f, 1e-2);
  // Screen (top-left origin) and canvas (bottom-left origin) points map both ways.
  engine::Vector2 point = canvas.ScreenToCanvas({96, 108});
  EXPECT_NEAR(canvas.CanvasToScreen(point).x, 96, 1e-3);
  EXPECT_NEAR(canvas.CanvasToScreen(point).y, 108, 1e-3);
  // 108 down from the top of a 1080 high screen is near the top, so with y running up it must lie
  // above the middle.
  EXPECT_GT(point.y, canvas.transform().size().y / 2);
}

}  // namespace
