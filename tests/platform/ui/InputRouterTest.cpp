/*
 * Sends presses, moves, wheel steps, typed text and edit keys into an input router and checks
 * which widget reacts. The cases cover clicking, stacking and masking, dragging against pressing,
 * scrollbar linking, hover tints and keyboard focus. Each test builds its own widgets under the
 * fixture's root, and the router finds them through the canvas handed to it in the constructor.
 * Positions are computed in canvas space and converted to screen points, where y runs the other
 * way, before they reach the router.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/Button.h"
#include "ui/InputRouter.h"
#include "ui/RectMask.h"
#include "ui/ScrollRect.h"
#include "ui/Scrollbar.h"
#include "ui/VerticalLayoutGroup.h"

namespace {

struct RouterFixture : uitest::UiFixture, testing::Test {
  ui::InputRouter router{8};
  RouterFixture() { router.SetCanvases({&canvas}); }

  // The counter is captured by reference, so it has to outlive the clicks on the button; the tests
  // keep it as a local variable. The image gives the button a graphic that a press can land on.
  ui::Button& MakeButton(engine::GameObject& parent, engine::Vector2 at, int& clicks) {
    auto& object = Place(parent, "Button", at, {100, 40});
    object.AddComponent<ui::Image>();
    auto& button = object.AddComponent<ui::Button>();
    button.onClick.Add([&clicks] { ++clicks; });
    return button;
  }
  void Tap(engine::Vector2 screen) {
    router.PointerDown(screen);
    router.PointerUp(screen);
  }
};

TEST_F(RouterFixture, AButtonClicksOnlyWhenPressedAndReleasedOverIt) {
  int clicks = 0;
  ui::Button& button = MakeButton(root, {0, 0}, clicks);
  Tap(CenterOf(button.gameObject()));
  EXPECT_EQ(clicks, 1);

  router.PointerDown(CenterOf(button.gameObject()));
  EXPECT_TRUE(button.isPressed());
  EXPECT_NE(button.targetGraphic()->tint(), engine::Color::White());
  // A release away from the button ends the press without a click, and the button must not stay in
  // its pressed state.
  router.PointerUp({5, 5});  // released elsewhere
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.isPressed());

  button.SetInteractable(false);
  Tap(CenterOf(button.gameObject()));
  // A direct Click() call obeys the same rule as the pointer: it reports false and raises nothing.
  EXPECT_FALSE(button.Click());
  EXPECT_EQ(clicks, 1);
  // Interactable again, so the refusal below comes from the inactive object alone.
  button.SetInteractable(true);
  button.gameObject().SetActive(false);
  EXPECT_FALSE(button.Click());
}

TEST_F(RouterFixture, TheTopmostGraphicTakesThePressAndMasksHideWhatIsOutside) {
  int under = 0, over = 0, clipped = 0;
  MakeButton(root, {0, 0}, under);
  MakeButton(root, {20, 0}, over);  // later sibling: drawn on top
  // Aims at the centre of the lower button, x 0. The upper one is 100 wide around x 20, so it
  // spans -30 to 70 and covers that point too.
  Tap(Screen(root.child(0).transform().worldRect().center()));
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);

  // A label-like child without a raycast graphic does not block its button.
  auto& window = Place(root, "Window", {0, 200}, {100, 50});
  window.AddComponent<ui::RectMask>();
  ui::Button& inside = MakeButton(window, {0, 40}, clipped);  // half of it sticks out above
  engine::Rect r = inside.transform().worldRect();
  Tap(Screen({r.center().x, r.y + r.height - 2}));  // the part outside the mask
  EXPECT_EQ(clipped, 0);
  // Measured from the window's centre, this point is at y 22, within the mask's half height of 25;
  // the earlier one was at 58, outside it.
  Tap(Screen({r.center().x, r.y + 2}));
  EXPECT_EQ(clipped, 1);
}

TEST_F(RouterFixture, DraggingAScrollViewCancelsThePressOfTheButtonUnderIt) {
  auto& view = Place(root, "View", {0, 0}, {200, 100});
  view.AddComponent<ui::Image>();
  view.AddComponent<ui::RectMask>();
  auto& scroll = view.AddComponent<ui::ScrollRect>();
  auto& content = Place(view, "Content", {0, 0}, {200, 300});
  // Pivot and anchors both sit on the top edge, so an anchored position of 0 puts the top of the
  // content level with the top of the view.
  content.transform().SetPivot({0.5f, 1});
  content.transform().SetAnchors({0.5f, 1}, {0.5f, 1});
  scroll.SetContent(&content);
  int clicks = 0;
  ui::Button& button = MakeButton(content, {0, 100}, clicks);  // 50 below the view's top
  driver.Step();
  EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 1);  // top of the content in view

  engine::Vector2 start = CenterOf(button.gameObject());
  router.PointerDown(start);
  router.PointerMove({start.x, start.y - 3});  // under the threshold: still a press
  EXPECT_TRUE(button.isPressed());
  router.PointerMove({start.x, start.y - 60});  // drags the content up by 60 (screen y runs down)
  // Once the move counts as a drag, the scroll view takes over and the button loses its press, so
  // the release below does not click even if it lands on the button.
  EXPECT_FALSE(button.isPressed());
  router.PointerUp({start.x, start.y - 60});
  EXPECT_EQ(clicks, 0);
  // The content is 300 high in a view of 100, so it can travel 200; 60 of that is 0.3, which
  // leaves the position at 0.7.
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1 - 60.0f / 200, 1e-4);

  // Content never leaves its range, whatever the wheel does.
  for (int i = 0; i < 20; ++i) router.Scroll(CenterOf(view), {0, -1});
  EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 0);
  engine::Rect c = content.transform().worldRect(), v = view.transform().worldRect();
  // At position 0 the bottom edges of content and view coincide.
  EXPECT_FLOAT_EQ(c.y, v.y);
}

TEST_F(RouterFixture, ScrollbarAndScrollViewFollowEachOther) {
  auto& view = Place(root, "View", {0, 0}, {200, 100});
  auto& scroll = view.AddComponent<ui::ScrollRect>();
  auto& content = Place(view, "Content", {0, 0}, {200, 400});
  content.transform().SetPivot({0.5f, 1});
  content.transform().SetAnchors({0.5f, 1}, {0.5f, 1});
  scroll.SetContent(&content);
  auto& bar = Place(root, "Bar", {150, 0}, {20, 100}).AddComponent<ui::Scrollbar>();
  scroll.SetVerticalScrollbar(&bar);
  driver.Step();
  // The handle shows the visible share of the content: 100 of 400.
  EXPECT_FLOAT_EQ(bar.size(), 0.25f);
  EXPECT_FLOAT_EQ(bar.value(), 1);

  bar.SetValue(0);  // shows the bottom of the content
  EXPECT_FLOAT_EQ(content.transform().worldRect().y, view.transform().worldRect().y);
  // Now the other direction: the view moves and the bar has to follow.
  scroll.SetVerticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(bar.value(), 0.5f);

  // A list that fits inside the view does not move, and reads 0.
  content.transform().SetSizeDelta({200, 50});
  content.transform().SetAnchoredPosition({0, 0});
  driver.Step();
  scroll.SetVerticalNormalizedPosition(1);
  EXPECT_FLOAT_EQ(content.transform().anchoredPosition().y, 0);
  // The visible share would be 100 / 50 = 2, but the size stops at 1.
  EXPECT_FLOAT_EQ(bar.size(), 1);
}

}  // namespace

namespace {

TEST_F(RouterFixture, HoverBrightensTheButtonUnderTheMovingPointerOnly) {
  int clicks = 0;
  ui::Button& button = MakeButton(root, {0, 0}, clicks);
  // Normal and highlighted must differ, or the tint checks below could not tell a hovered button
  // from an idle one.
  ui::Selectable::Colors colors;
  colors.normal = {0.8f, 0.8f, 0.8f, 1};
  colors.highlighted = engine::Color::White();
  button.SetColors(colors);
  EXPECT_EQ(button.targetGraphic()->tint(), colors.normal);
  router.PointerMove(CenterOf(button.gameObject()), -1);
  EXPECT_TRUE(button.isHovered());
  EXPECT_EQ(button.targetGraphic()->tint(), colors.highlighted);
  router.PointerDown(CenterOf(button.gameObject()), -1);
  EXPECT_EQ(button.targetGraphic()->tint(), colors.pressed);  // pressing wins over hovering
  router.PointerUp(CenterOf(button.gameObject()), -1);
  router.PointerMove({5, 5}, -1);
  EXPECT_FALSE(button.isHovered());
  EXPECT_EQ(button.targetGraphic()->tint(), colors.normal);
  // Hovers again first, so that leaving has something to clear. No further move follows it, so
  // PointerLeave alone must drop the hover.
  router.PointerMove(CenterOf(button.gameObject()), -1);
  router.PointerLeave();  // the mouse left the window
  EXPECT_FALSE(button.isHovered());
  EXPECT_EQ(router.hovered(), nullptr);
}

TEST_F(RouterFixture, TabMovesTheFocusThroughEditableFieldsAndEnterSubmits) {
  // The fields are created from top to bottom, so sibling order and screen order agree, and the
  // expected focus order is the same by either.
  auto makeField = [&](const char* name, float y) -> ui::InputField& {
    auto& object = Place(root, name, {0, y}, {200, 40});
    object.AddComponent<ui::Image>();
    return object.AddComponent<ui::InputField>();
  };
  ui::InputField& first = makeField("First", 100);
  ui::InputField& readOnly = makeField("ReadOnly", 50);
  readOnly.SetReadOnly(true);
  ui::InputField& hidden = makeField("Hidden", 0);
  hidden.gameObject().SetActive(false);
  ui::InputField& second = makeField("Second", -50);
  ui::Selectable::Colors colors;
  colors.selected = {1, 0.8f, 0.3f, 1};
  first.SetColors(colors);

  router.Key(ui::EditKey::Next);  // nobody focused: the first editable field
  EXPECT_TRUE(first.isFocused());
  EXPECT_EQ(first.targetGraphic()->tint(), colors.selected);
  router.Key(ui::EditKey::Next);  // read-only and inactive fields are skipped
  EXPECT_TRUE(second.isFocused());
  EXPECT_FALSE(first.isFocused());
  EXPECT_EQ(first.targetGraphic()->tint(), colors.normal);
  router.Key(ui::EditKey::Next);  // wraps around
  EXPECT_EQ(router.focusedField(), &first);
  // Going back from the first field wraps to the last editable one.
  router.Key(ui::EditKey::Previous);
  EXPECT_EQ(router.focusedField(), &second);

  std::vector<std::string> submitted;
  second.onSubmit.Add([&](const std::string& text) { submitted.push_back(text); });
  router.TextInput("ok");
  router.Key(ui::EditKey::Submit);
  EXPECT_EQ(submitted, std::vector<std::string>{"ok"});
  // Submitting also gives up the focus, which is why the next Submit reaches no field.
  EXPECT_EQ(router.focusedField(), nullptr);
  router.Key(ui::EditKey::Submit);  // nothing focused: nothing submitted
  EXPECT_EQ(submitted.size(), 1u);
}

}  // namespace
