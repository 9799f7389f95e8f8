/*
 * Checks how a transform turns anchors, pivot, size delta and anchored position into a size, a
 * world position and a rectangle, and how its setters work back from a wanted result. Each test
 * builds a small tree of objects inside the engine fixture and compares exact values.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

using namespace engine;

namespace {

class TransformTest : public ::testing::Test, protected enginetest::EngineFixture {};

TEST_F(TransformTest, AnchorsPivotAndSizeGiveTheRectangle) {
  GameObject& canvas = CreateGameObject("canvas");
  canvas.transform().SetSizeDelta({800, 600});
  canvas.transform().SetPivot({0, 0});  // origin at the bottom left

  GameObject& stretched = canvas.CreateChild("stretched");
  stretched.transform().SetAnchors({0, 0}, {1, 1});
  // With anchors spread over the whole parent, the size delta is added to the parent's size: 800 -
  // 20 = 780 and 600 - 20 = 580. The position is that of the pivot, here the middle of the canvas.
  stretched.transform().SetSizeDelta({-20, -20});
  EXPECT_EQ(stretched.transform().size(), (Vector2{780, 580}));
  EXPECT_EQ(stretched.transform().position(), (Vector2{400, 300}));

  GameObject& corner = canvas.CreateChild("corner");
  corner.transform().SetAnchors({1, 1}, {1, 1});
  corner.transform().SetPivot({1, 1});
  corner.transform().SetSizeDelta({50, 40});
  // The anchor is the canvas corner (800, 600), so the pivot lands on (790, 590). As the pivot is
  // the child's own top right corner, the rectangle starts at 790 - 50 = 740 and 590 - 40 = 550.
  corner.transform().SetAnchoredPosition({-10, -10});
  EXPECT_EQ(corner.transform().position(), (Vector2{790, 590}));
  Rect world = corner.transform().worldRect();
  EXPECT_EQ(world, (Rect{740, 550, 50, 40}));
}

TEST_F(TransformTest, WorldPositionComposesParentScaleAndRoundTrips) {
  GameObject& parent = CreateGameObject("parent");
  parent.transform().SetAnchoredPosition({100, 100});
  parent.transform().SetLocalScale({2, 2, 1});
  GameObject& child = parent.CreateChild("child");
  child.transform().SetAnchoredPosition({10, -5});
  // The parent's scale applies to the child's offset: 100 + 2 * 10 = 120 and 100 + 2 * -5 = 90.
  EXPECT_EQ(child.transform().position(), (Vector2{120, 90}));

  child.transform().SetPosition({0, 0});
  // Setting a world position undoes the parent's offset and scale: (0 - 100) / 2 = -50.
  EXPECT_EQ(child.transform().anchoredPosition(), (Vector2{-50, -50}));
  EXPECT_EQ(child.transform().position(), (Vector2{0, 0}));

  GameObject& other = CreateGameObject("other");
  // Passing true keeps the world position, so the local values have to be worked out again for the
  // new parent.
  child.SetParent(&other, true);
  EXPECT_EQ(child.transform().position(), (Vector2{0, 0}));
}

TEST_F(TransformTest, SetSizeKeepsAnchors) {
  GameObject& parent = CreateGameObject("parent");
  parent.transform().SetSizeDelta({200, 100});
  GameObject& child = parent.CreateChild("child");
  child.transform().SetAnchors({0, 0}, {0.5f, 1});
  // The anchors span half of 200 across and all of 100 up, which is 100 by 100. The size delta
  // makes up the difference: 150 - 100 = 50 and 30 - 100 = -70.
  child.transform().SetSize({150, 30});
  EXPECT_EQ(child.transform().sizeDelta(), (Vector2{50, -70}));
  EXPECT_EQ(child.transform().size(), (Vector2{150, 30}));
}

}  // namespace
