#include <gtest/gtest.h>

#include "TweenTestSupport.h"
#include "engine/Component.h"
#include "engine/Time.h"

namespace {

using namespace tween;
using engine::Vector2;
using engine::Vector3;

class ValueTweenTest : public ::testing::Test, protected tweentest::TweenFixture {
 protected:
  // A linear one-second slide of `rect` to x = 100 that counts its completions.
  TweenHandle PlayCountedSlide() {
    auto slide = SlideX(100, 1.0);
    slide->OnComplete([this] { ++completions; });
    return Tweens::Play(std::move(slide));
  }
  int completions = 0;
};

TEST_F(ValueTweenTest, RunsItsDurationOnScaledTimeAndCompletesOnce) {
  TweenHandle handle = PlayCountedSlide();

  driver.Step(0.25);
  EXPECT_FLOAT_EQ(x(), 25);
  engine::Time::SetTimeScale(0.5);
  driver.Step(0.5);  // a quarter of scaled time
  EXPECT_FLOAT_EQ(x(), 50);
  engine::Time::SetTimeScale(1);
  driver.Step(0.4);
  EXPECT_FLOAT_EQ(x(), 90);
  EXPECT_TRUE(handle.IsActive());
  EXPECT_TRUE(Tweens::IsTweening(rect));
  EXPECT_EQ(completions, 0);

  driver.Step(0.3);  // overshoots: lands exactly on the end
  EXPECT_FLOAT_EQ(x(), 100);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(handle.IsActive());
  EXPECT_FALSE(Tweens::IsTweening(rect));
  driver.StepFrames(3);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tweens::Manager().activeCount(), 0u);
}

TEST_F(ValueTweenTest, EasesShapeTheWayAndTheDefaultIsOutQuad) {
  struct Case {
    bool setEase;
    Ease ease;
    float halfway;
  };
  const Case cases[] = {{false, Ease::Linear, 75}, {true, Ease::InCubic, 12.5f}, {true, Ease::OutCubic, 87.5f}, {true, Ease::Linear, 50}};
  for (const Case& c : cases) {
    rect.SetAnchoredPosition({0, 0});
    auto slide = Tweens::AnchorPos(rect, {100, 0}, 1.0);
    EXPECT_EQ(slide->ease(), kDefaultEase);
    if (c.setEase) slide->SetEase(c.ease);
    Tweens::Play(std::move(slide));
    driver.Step(0.5);
    EXPECT_FLOAT_EQ(x(), c.halfway);
    driver.Step(0.5);
    EXPECT_FLOAT_EQ(x(), 100);
  }
}

// Plays a tween from inside a frame, like the system's views do.
class PlaysInUpdate : public engine::Component {
 public:
  engine::RectTransform* target = nullptr;
  bool play = false;

 protected:
  void Update() override {
    if (!play) return;
    play = false;
    auto slide = Tweens::AnchorPos(*target, {100, 0}, 1.0);
    slide->SetEase(Ease::Linear);
    Tweens::Play(std::move(slide));
  }
};

TEST_F(ValueTweenTest, StartsFromWhereTheTargetStandsWhenItFirstAdvances) {
  // Played during a frame: the frame's own delta happened before it, so it waits a frame.
  auto& player = engine::CreateGameObject("player").AddComponent<PlaysInUpdate>();
  player.target = &rect;
  Tweens::Manager();  // made after the player: it ticks after the player's update in a frame
  driver.Step(0.1);
  player.play = true;
  driver.Step(0.5);
  EXPECT_FLOAT_EQ(x(), 0);
  driver.Step(0.5);
  EXPECT_FLOAT_EQ(x(), 50);

  // The start value is taken at the first advance, not when the tween is made.
  engine::GameObject& other = engine::CreateGameObject("other");
  Tweens::Play(Tweens::AnchorPos(other.transform(), {0, 100}, 1.0));
  other.transform().SetAnchoredPosition({0, 80});
  driver.Step(0.5);
  EXPECT_FLOAT_EQ(other.transform().anchoredPosition().y, 95);  // 80 + 20 * 0.75
}

TEST_F(ValueTweenTest, WorldMoveEndsOnTheWorldPointUnderAScaledParent) {
  engine::GameObject& parent = engine::CreateGameObject("parent");
  parent.transform().SetAnchoredPosition({100, 50});
  parent.transform().SetLocalScale({2, 2, 1});
  engine::GameObject& chip = parent.CreateChild("chip");
  chip.transform().SetAnchoredPosition({10, 10});  // world (120, 70)

  auto flight = Tweens::Move(chip.transform(), {20, 30}, 0.4);
  flight->SetEase(Ease::Linear);
  Tweens::Play(std::move(flight));
  driver.Step(0.2);
  EXPECT_FLOAT_EQ(chip.transform().position().x, 70);
  EXPECT_FLOAT_EQ(chip.transform().position().y, 50);
  driver.Step(0.2);
  EXPECT_EQ(chip.transform().position(), (Vector2{20, 30}));
  EXPECT_EQ(chip.transform().anchoredPosition(), (Vector2{-40, -10}));
}

TEST_F(ValueTweenTest, RotationTakesEachAngleTheShortestWay) {
  struct Case {
    float from;
    float to;
    float halfway;
  };
  const Case cases[] = {
      {350, 10, 360},   // forward over 360, not back through 180
      {10, 350, 0},     // backward over 0
      {0, 270, -45},    // a quarter turn back rather than three forward
      {0, 180, 90},     // a half turn goes forward
      {720, 30, 735},   // whole turns in the start are not unwound
      {-90, 270, -90},  // the same angle: no turn at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    rect.SetLocalEulerAngles({c.from, 0, c.from});
    auto turn = Tweens::LocalRotate(rect, {c.to, 0, c.to}, 1.0);
    turn->SetEase(Ease::Linear);
    Tweens::Play(std::move(turn));
    driver.Step(0.5);
    EXPECT_FLOAT_EQ(rect.localEulerAngles().x, c.halfway);
    EXPECT_FLOAT_EQ(rect.localEulerAngles().z, c.halfway);
    EXPECT_FLOAT_EQ(rect.localEulerAngles().y, 0);
    driver.Step(0.5);
    EXPECT_EQ(rect.localEulerAngles(), (Vector3{c.to, 0, c.to}));  // ends on the angles as given
  }
}

TEST_F(ValueTweenTest, KillWithoutCompletionStopsWhereItStands) {
  PlayCountedSlide();
  driver.Step(0.3);

  EXPECT_EQ(Tweens::Kill(rect), 1);
  EXPECT_FALSE(Tweens::IsTweening(rect));
  driver.StepFrames(20);
  EXPECT_FLOAT_EQ(x(), 30);
  EXPECT_EQ(completions, 0);
}

TEST_F(ValueTweenTest, KillWithCompletionJumpsToTheEndAndRunsTheCompletion) {
  auto slide = SlideX(100, 1.0);
  slide->OnComplete(Note("slide done"));
  Tweens::Play(std::move(slide));
  // Not advanced yet: it still takes its start value and jumps.
  auto turn = Tweens::LocalRotate(rect, {0, 0, 90}, 1.0);
  turn->OnComplete(Note("turn done"));
  driver.Step(0.3);
  Tweens::Play(std::move(turn));

  // Another target's tween is left alone: the scene object is not its transform.
  engine::GameObject& other = engine::CreateGameObject("other");
  auto otherSlide = Tweens::AnchorPos(other.transform(), {50, 0}, 1.0);
  otherSlide->SetTarget(&card).OnComplete(Note("other done"));
  Tweens::Play(std::move(otherSlide));

  EXPECT_EQ(Tweens::Kill(rect, true), 2);
  EXPECT_FLOAT_EQ(x(), 100);
  EXPECT_FLOAT_EQ(rect.localEulerAngles().z, 90);
  EXPECT_EQ(journal, (std::vector<std::string>{"slide done", "turn done"}));
  EXPECT_TRUE(Tweens::IsTweening(&card));
  EXPECT_EQ(Tweens::Kill(rect, true), 0);  // nothing left, nothing runs twice
  EXPECT_EQ(journal.size(), 2u);
}

TEST_F(ValueTweenTest, ACompletionThatPlaysOnTheSameTargetDuringAKillSurvivesIt) {
  auto slide = SlideX(100, 1.0);
  slide->OnComplete([this] { Tweens::Play(SlideX(0, 1.0)); });
  Tweens::Play(std::move(slide));
  Tweens::Kill(rect, true);
  EXPECT_TRUE(Tweens::IsTweening(rect));
  driver.Step(0.5);
  EXPECT_FLOAT_EQ(x(), 50);
}

// Reads a transform late in each frame, after the tween driver's update.
class Probe : public engine::Component {
 public:
  const engine::RectTransform* watched = nullptr;
  Vector2 seen{};

 protected:
  void LateUpdate() override { seen = watched->anchoredPosition(); }
};

TEST_F(ValueTweenTest, ADestroyedTargetStopsItsTweenUntouchedAndUncompleted) {
  TweenHandle handle = PlayCountedSlide();
  driver.Step(0.2);
  auto& probe = engine::CreateGameObject("probe").AddComponent<Probe>();
  probe.watched = &rect;
  driver.Step(0.1);
  EXPECT_FLOAT_EQ(probe.seen.x, 30);

  // Destroyed between frames: its memory lives until the end of the next frame.
  engine::Destroy(card);
  driver.Step(0.1);
  EXPECT_FLOAT_EQ(probe.seen.x, 30);
  probe.watched = &engine::CreateGameObject("still").transform();
  EXPECT_FALSE(handle.IsActive());
  handle.Kill(true);
  driver.StepFrames(12);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(Tweens::Manager().activeCount(), 0u);
}

}  // namespace
