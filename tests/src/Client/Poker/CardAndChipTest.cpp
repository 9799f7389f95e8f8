/*
 * Checks the card's animated move between its hidden and shown poses, and the chip label's
 * creation, text and visibility. Card tests advance a manual clock and compare the pose with the
 * tween library's own easing function, so they hold for whatever default ease is set. Chip tests
 * build the object with its label already attached, because the chip hides itself as creation
 * ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Client/Poker/PokerCardGUI.h"
#include "Client/Poker/PokerChipGUI.h"
#include "engine/Drivers.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "tween/Ease.h"
#include "tween/Tweens.h"
#include "ui/Image.h"
#include "ui/Sprite.h"
#include "ui/Text.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// The component sits on a "seat" object and moves a separate "card" object through rectTransform,
// so both references must be set before a pose call. The two angles lie on either side of zero to
// expose a turn the long way round.
class PokerCardGUITest : public ::testing::Test {
 protected:
  PokerCardGUITest() {
    engine::GameObject& object = engine::CreateGameObject("card");
    card.rectTransform = &object.transform();
    card.image = &object.AddComponent<ui::Image>();
    card.hiddenPos = {0, -200, 5};
    card.hiddenRot = {0, 0, 350};
    card.shownPos = {40, 0, -5};
    card.shownRot = {0, 0, 10};
  }

  // Reads x and y only; the differing z values of the two poses are not compared.
  Vector2 position() const { return card.rectTransform->anchoredPosition(); }
  Vector3 rotation() const { return card.rectTransform->localEulerAngles(); }
  // Where a default-eased move from `from` to the shown pose stands at `progress`.
  Vector2 Between(Vector2 from, float progress) const {
    return Vector2::Lerp(from, {card.shownPos.x, card.shownPos.y}, tween::Evaluate(tween::kDefaultEase, progress));
  }

  engine::Runtime runtime;
  engine::ManualDriver driver{runtime, 0.05};
  PokerCardGUI& card = engine::CreateGameObject("seat").AddComponent<PokerCardGUI>();
};

void ExpectNear(Vector2 actual, Vector2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3);
  EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

TEST_F(PokerCardGUITest, ShownMovesPositionAndRotationTogetherTheShortWay) {
  card.SetHiddenImmediate();
  EXPECT_EQ(position(), (Vector2{0, -200}));
  EXPECT_EQ(rotation(), (Vector3{0, 0, 350}));

  card.SetShown(0.7f);
  // Half of the 0.7 second move, so progress is 0.5.
  driver.Step(0.35);
  ExpectNear(position(), Between({0, -200}, 0.5f));
  // 350 to 10 is 20 degrees forward, not 340 back.
  EXPECT_NEAR(rotation().z, 350 + 20 * tween::Evaluate(tween::kDefaultEase, 0.5f), 1e-3);
  driver.Step(0.35);
  // The end pose is compared exactly, with no tolerance: the finished move must land on the
  // target, and the angle must read 10 and not 370.
  EXPECT_EQ(position(), (Vector2{40, 0}));
  EXPECT_EQ(rotation(), (Vector3{0, 0, 10}));
  EXPECT_FALSE(tween::Tweens::IsTweening(*card.rectTransform));
}

TEST_F(PokerCardGUITest, HiddenImmediateCutsARunningShowOff) {
  card.SetHiddenImmediate();
  card.SetShown(0.7f);
  driver.Step(0.3);
  // Proves the show had moved the card; without this, finding it at the hidden pose below would
  // say nothing about the cut.
  EXPECT_NE(position(), (Vector2{0, -200}));

  card.SetHiddenImmediate();
  EXPECT_EQ(position(), (Vector2{0, -200}));
  EXPECT_EQ(rotation(), (Vector3{0, 0, 350}));
  EXPECT_FALSE(tween::Tweens::IsTweening(*card.rectTransform));
  // This brings the clock to 0.8 seconds, past the 0.7 the show would have taken. A tween that
  // survived the cut would have carried the card to the shown pose by now.
  driver.Step(0.5);
  EXPECT_EQ(position(), (Vector2{0, -200}));
  EXPECT_EQ(rotation(), (Vector3{0, 0, 350}));
}

TEST_F(PokerCardGUITest, ShownAgainRestartsFromTheCurrentPoseForTheWholeTime) {
  card.SetHiddenImmediate();
  card.SetShown(0.7f);
  driver.Step(0.35);
  const Vector2 midway = position();
  const float midwayAngle = rotation().z;

  card.SetShown(0.7f);
  driver.Step(0.35);  // the first show would have ended now
  // The second show is at half of its own 0.7 seconds and starts from midway, not from the hidden
  // pose. A first show still running would already have put the card at its target.
  ExpectNear(position(), Between(midway, 0.5f));
  // The target angle 10 is written as 370, so that 370 - midwayAngle is the forward turn still
  // left.
  EXPECT_NEAR(rotation().z, midwayAngle + (370 - midwayAngle) * tween::Evaluate(tween::kDefaultEase, 0.5f), 1e-3);
  driver.Step(0.35);
  EXPECT_EQ(position(), (Vector2{40, 0}));
  EXPECT_EQ(rotation(), (Vector3{0, 0, 10}));
}

TEST_F(PokerCardGUITest, SetImageShowsTheSprite) {
  // Two by two pixels at four bytes each make 16. The sprite lives on the stack and the card in
  // the fixture, so the closing SetImage(nullptr) also drops the pointer before the sprite goes
  // away.
  ui::Sprite face("AceOfSpades", 2, 2, std::vector<std::uint8_t>(16, 255));
  card.SetImage(&face);
  EXPECT_EQ(card.image->sprite(), &face);
  card.SetImage(nullptr);
  EXPECT_EQ(card.image->sprite(), nullptr);
}

class PokerChipGUITest : public ::testing::Test {
 protected:
  // Built like a scene builds it: active, with its label set before creation ends.
  PokerChipGUI& MakeChip() {
    PokerChipGUI* chip = nullptr;
    // The builder runs before Instantiate returns, so chip is set when it is dereferenced below.
    engine::Instantiate([&](engine::GameObject& root) {
      auto& label = root.CreateChild("value").AddComponent<ui::Text>();
      chip = &root.AddComponent<PokerChipGUI>();
      chip->valueText = &label;
    });
    return *chip;
  }

  engine::Runtime runtime;
  engine::ManualDriver driver{runtime, 0.05};
};

TEST_F(PokerChipGUITest, HidesItselfAtCreationAndStaysHiddenUntilShown) {
  PokerChipGUI& chip = MakeChip();
  EXPECT_FALSE(chip.gameObject().activeSelf());
  driver.StepFrames(3);
  EXPECT_FALSE(chip.gameObject().activeSelf());
}

TEST_F(PokerChipGUITest, ShowWritesPlainIntegersAndKeepsThePosition) {
  PokerChipGUI& chip = MakeChip();
  chip.transform().SetAnchoredPosition({12, 34});
  struct Case {
    int value;
    const char* text;
  };
  // The values cover zero, a sign, a number that could have taken a thousands separator, and both
  // ends of int. The lowest is written as a subtraction because 2147483648 does not fit in an int
  // literal.
  for (const Case& c : {Case{0, "0"}, Case{-150, "-150"}, Case{1250, "1250"}, Case{2147483647, "2147483647"}, Case{-2147483647 - 1, "-2147483648"}}) {
    chip.Show(c.value);
    EXPECT_EQ(chip.valueText->text(), c.text);
    EXPECT_TRUE(chip.gameObject().activeSelf());
    EXPECT_EQ(chip.transform().anchoredPosition(), (Vector2{12, 34}));
  }
  chip.Hide();
  EXPECT_FALSE(chip.gameObject().activeSelf());
}

}  // namespace
