#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TweenTestSupport.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "tween/Sequence.h"

namespace {

using namespace tween;

class SequenceTest : public ::testing::Test, protected tweentest::TweenFixture {
 protected:
  // Notes what happened with the engine time at which it ran.
  std::function<void()> NoteAt(std::string what) {
    return [this, what] { journal.push_back(what + "@" + std::to_string(std::lround(engine::Time::time() * 100))); };
  }
};

TEST_F(SequenceTest, StepsRunAfterTheTweenEndingThenAndBeforeTheTweenStartingThen) {
  // The deal pattern: jump back, fly, land; again. A flight must start from where the step put it.
  auto sequence = std::make_unique<Sequence>(Target(&card));
  for (float end : {100.0f, 200.0f}) {
    sequence->AppendCallback([this, end] {
      rect.SetAnchoredPosition({0, 0});
      journal.push_back("jump back before " + std::to_string(static_cast<int>(end)));
    });
    auto flight = SlideX(end, 0.5);
    flight->OnComplete(Note("landed at " + std::to_string(static_cast<int>(end))));
    sequence->Append(std::move(flight));
    sequence->AppendCallback(Note("show card " + std::to_string(static_cast<int>(end))));
  }
  // Inserted at 0.5 ahead of a step placed at 0.5: the step still runs first.
  engine::GameObject& badge = engine::CreateGameObject("badge");
  auto grow = Tweens::AnchorPos(badge.transform(), {0, 100}, 0.5);
  grow->SetEase(Ease::Linear);
  sequence->Insert(0.5, std::move(grow));
  sequence->InsertCallback(0.5, [&] { badge.transform().SetAnchoredPosition({0, 50}); });
  sequence->OnComplete(Note("sequence done"));
  EXPECT_DOUBLE_EQ(sequence->duration(), 1.0);
  TweenHandle handle = Tweens::Play(std::move(sequence));

  driver.Step(0.5);  // first flight lands, steps, second flight begins from 0
  EXPECT_EQ(journal, (std::vector<std::string>{"jump back before 100", "landed at 100", "show card 100", "jump back before 200"}));
  EXPECT_FLOAT_EQ(x(), 0);
  driver.Step(0.25);
  EXPECT_FLOAT_EQ(x(), 100);  // halfway from 0 to 200, not from 100
  EXPECT_FLOAT_EQ(badge.transform().anchoredPosition().y, 75);  // began at 50, after the step
  EXPECT_TRUE(handle.IsActive());
  driver.Step(0.25);
  EXPECT_FLOAT_EQ(x(), 200);
  EXPECT_EQ(journal.back(), "sequence done");
  EXPECT_EQ(journal.size(), 7u);
  EXPECT_FALSE(handle.IsActive());
}

// The shape of a seat's end-of-game sequence: A = 0.7, G = 3.0.
std::unique_ptr<Sequence> WinLikeSequence(tweentest::TweenFixture& f, engine::GameObject& chip,
                                          const std::function<std::function<void()>(std::string)>& note) {
  const double a = 0.7;
  const double g = 3.0;
  auto sequence = std::make_unique<Sequence>(Target(chip.transform()));
  sequence->AppendInterval(g);
  sequence->InsertCallback(a, note("R"));
  auto remainder = Tweens::Move(f.rect, {-100, 0}, std::min(a, g - a));
  remainder->OnComplete(note("remainder landed"));
  sequence->Insert(a, std::move(remainder));
  sequence->AppendCallback(note("F"));
  auto toBank = Tweens::Move(chip.transform(), {0, 300}, a);
  toBank->SetEase(Ease::InCubic).OnComplete(note("bet landed"));
  sequence->Append(std::move(toBank));
  sequence->AppendInterval(1.5 * a);
  sequence->OnComplete(note("done"));
  return sequence;
}

TEST_F(SequenceTest, AppendedAndInsertedItemsKeepTheirTimes) {
  engine::GameObject& chip = engine::CreateGameObject("chip");
  auto sequence = WinLikeSequence(*this, chip, [this](std::string what) { return NoteAt(std::move(what)); });
  EXPECT_NEAR(sequence->duration(), 4.75, 1e-9);
  Tweens::Play(std::move(sequence));

  driver.StepSeconds(5);  // 0.1 s frames from engine time 0, when it was played
  EXPECT_EQ(journal, (std::vector<std::string>{"R@70", "remainder landed@140", "F@300", "bet landed@370", "done@480"}));
  EXPECT_EQ(chip.transform().position(), (engine::Vector2{0, 300}));
  EXPECT_EQ(rect.position(), (engine::Vector2{-100, 0}));
}

TEST_F(SequenceTest, KillWithCompletionFinishesRunningTweensAndSkipsWhatIsAhead) {
  engine::GameObject& chip = engine::CreateGameObject("chip");
  auto sequence = WinLikeSequence(*this, chip, [this](std::string what) { return Note(std::move(what)); });
  TweenHandle handle = Tweens::Play(std::move(sequence));
  driver.StepSeconds(1.0);  // R ran, the remainder flight is under way
  ASSERT_EQ(journal, (std::vector<std::string>{"R"}));

  EXPECT_EQ(Tweens::Kill(chip.transform(), true), 1);
  // The running flight lands and completes; step F, the bet flight and its completion never
  // happen; the sequence's own completion runs last.
  EXPECT_EQ(journal, (std::vector<std::string>{"R", "remainder landed", "done"}));
  EXPECT_EQ(rect.position(), (engine::Vector2{-100, 0}));
  EXPECT_EQ(chip.transform().position(), (engine::Vector2{0, 0}));
  EXPECT_FALSE(handle.IsActive());
  driver.StepSeconds(5);
  EXPECT_EQ(journal.size(), 3u);
  EXPECT_EQ(chip.transform().position(), (engine::Vector2{0, 0}));

  // Killed without completion, nothing of it runs.
  journal.clear();
  Tweens::Play(WinLikeSequence(*this, chip, [this](std::string what) { return Note(std::move(what)); }));
  driver.StepSeconds(1.0);
  Tweens::Kill(chip.transform());
  driver.StepSeconds(5);
  EXPECT_EQ(journal, (std::vector<std::string>{"R"}));

  // Not begun yet: only its own completion runs.
  journal.clear();
  Tweens::Play(WinLikeSequence(*this, chip, [this](std::string what) { return Note(std::move(what)); }));
  Tweens::Kill(chip.transform(), true);
  EXPECT_EQ(journal, (std::vector<std::string>{"done"}));
}

TEST_F(SequenceTest, AStepThatEndsItsOwnSequenceStopsTheRestOnce) {
  auto sequence = std::make_unique<Sequence>(Target(rect));
  sequence->AppendCallback(Note("first"));
  sequence->AppendCallback([this] {
    journal.push_back("closing");
    Tweens::Kill(rect, true);
  });
  sequence->AppendCallback(Note("after the kill"));
  sequence->Append(SlideX(100, 1.0));
  sequence->OnComplete(Note("done"));
  Tweens::Play(std::move(sequence));
  driver.StepFrames(15);
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "closing", "done"}));
  EXPECT_FLOAT_EQ(x(), 0);
}

TEST_F(SequenceTest, ADestroyedTargetStopsTheSequenceAndABegunOneTakesNoItems) {
  engine::GameObject& view = engine::CreateGameObject("view");
  auto sequence = std::make_unique<Sequence>(Target(&view));
  sequence->InsertCallback(0.15, Note("early"));
  sequence->InsertCallback(0.5, Note("late"));
  sequence->OnComplete(Note("done"));
  Sequence& kept = *sequence;
  Tweens::Play(std::move(sequence));
  driver.StepFrames(2);

  engine::LogCapture log;
  kept.AppendCallback(Note("added late"));
  EXPECT_TRUE(log.Contains("A sequence that has begun takes no more items", engine::LogLevel::Warning));
  EXPECT_EQ(kept.itemCount(), 2u);

  engine::Destroy(view);
  driver.StepFrames(10);
  EXPECT_EQ(journal, (std::vector<std::string>{"early"}));
}

}  // namespace
