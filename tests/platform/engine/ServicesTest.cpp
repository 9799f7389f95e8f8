/*
 * Exercises the engine's basic services one by one: events, random numbers, logging, application
 * state, time, the main-thread queue, resources and the fixed-rate driver. Tests that depend on
 * engine state create a Runtime first and then reach it partly through static calls such as
 * Application::Quit and Time::time. Frames advance either by hand through ManualDriver or inside
 * FixedRateDriver::Run, which returns the number of frames once a component quits. Seeding changes
 * the source that later draws use, so tests that seed put the secure source back at the end.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/Application.h"
#include "engine/Asset.h"
#include "engine/Event.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Time.h"

using namespace engine;

namespace {

TEST(EventTest, RemovalDuringRaiseIsRespectedAndAdditionsWaitForTheNextRaise) {
  Event<int> event;
  std::vector<std::string> calls;
  // Declared ahead of the first handler so that its lambda can capture it by reference; the real
  // token is stored only once the second handler has been added.
  EventToken second = 0;
  event.Add([&](int v) {
    calls.push_back("first " + std::to_string(v));
    event.Remove(second);
    event.Add([&](int w) { calls.push_back("added " + std::to_string(w)); });
  });
  second = event.Add([&](int) { calls.push_back("second"); });
  event.Raise(1);
  // Neither the handler removed during the raise nor the one added during it has run.
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
  calls.clear();
  event.Raise(2);
  // On the second raise the first handler tries to remove a token that is already gone and adds
  // one more handler, which again has to wait.
  EXPECT_EQ(calls[0], "first 2");
  EXPECT_EQ(calls[1], "added 2");
}

TEST(EventTest, LateSubscriberIsCalledAtOnceAfterFireAndOnceBefore) {
  LateSubscriberEvent<bool> initialized;
  int early = 0;
  int late = 0;
  // The amounts make a wrong call show in the sum: 1 for a call with true, 100 for one with false,
  // 1000 for the removed handler. A total of 1 therefore means exactly one correct call.
  initialized.Add([&](bool ok) { early += ok ? 1 : 100; });
  EventToken removed = initialized.Add([&](bool) { early += 1000; });
  initialized.Remove(removed);
  initialized.Fire(true);
  initialized.Fire(true);  // the queue was emptied by the first fire
  EXPECT_EQ(early, 1);
  // After the fire, Add runs the handler before it returns and gives back token 0, since nothing
  // was queued that could be removed later.
  EXPECT_EQ(initialized.Add([&](bool ok) { late += ok ? 1 : 100; }), 0u);
  EXPECT_EQ(late, 1);
  initialized.Reset();
  initialized.Add([&](bool) { late += 10; });
  // Reset makes the event count as not yet fired, so the new handler waits in the queue instead of
  // adding its 10.
  EXPECT_EQ(late, 1);
  EXPECT_EQ(initialized.waitingCount(), 1u);
}

TEST(RandomTest, RangeStaysInBoundsAndCoversEveryValue) {
  Random::Seed(42);
  std::array<int, 7> seen{};
  for (int i = 0; i < 7000; ++i) {
    // The upper bound is exclusive: the possible values are 3 to 9, which fill the seven slots of
    // the array.
    int value = Random::Range(3, 10);
    ASSERT_GE(value, 3);
    ASSERT_LT(value, 10);
    ++seen[static_cast<std::size_t>(value - 3)];
  }
  // 7000 draws over seven values average 1000 each, so 850 leaves room for chance but still
  // catches a skewed range. The fixed seed keeps the counts from changing between runs.
  for (int count : seen) EXPECT_GT(count, 850);
  EXPECT_EQ(Random::Range(5, 5), 5);
  // An empty range and a reversed one both give the lower bound.
  EXPECT_EQ(Random::Range(5, 1), 5);
  // The width of this range is 2^32 - 1, too large for a signed int, so subtracting the bounds as
  // plain ints would overflow.
  int wide = Random::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_LT(wide, std::numeric_limits<int>::max());
  Random::UseSecureSource();
}

TEST(RandomTest, SeededSourceRepeatsAndSecureSourceDoesNot) {
  auto draw = [] {
    std::vector<int> values;
    for (int i = 0; i < 16; ++i) values.push_back(Random::Range(0, 1000000));
    return values;
  };
  Random::Seed(7);
  auto first = draw();
  Random::Seed(7);
  EXPECT_EQ(draw(), first);
  Random::UseSecureSource();
  auto secure = draw();
  // Two lists of 16 draws from a million values practically never match by chance, so this check
  // does not fail at random.
  EXPECT_NE(secure, draw());
}

TEST(RandomTest, ScopedSourceIsRestored) {
  struct Constant : RandomSource {
    // A source must answer below the bound, so bound - 1 is the largest legal answer; for Range(0,
    // 52) that is 51.
    std::uint32_t Below(std::uint32_t bound) override { return bound - 1; }
  };
  {
    ScopedRandomSource scoped(std::make_unique<Constant>());
    EXPECT_EQ(Random::Range(0, 52), 51);
  }
  Random::Seed(1);
  EXPECT_LT(Random::Range(0, 52), 52);
  Random::UseSecureSource();
}

TEST(LogTest, CaptureSeesLinesByLevelFromAnyThread) {
  LogCapture capture;
  Log::Info("hello info");
  // Joining before the checks makes sure the worker's line has been logged by the time the capture
  // is read.
  std::thread([] { Log::Error("from a worker"); }).join();
  EXPECT_TRUE(capture.Contains("hello", LogLevel::Info));
  EXPECT_FALSE(capture.Contains("hello", LogLevel::Error));
  EXPECT_TRUE(capture.Contains("worker", LogLevel::Error));
  EXPECT_EQ(capture.entries().size(), 2u);
}

TEST(ApplicationTest, OnlyHttpUrlsAreOpened) {
  Runtime runtime;
  std::vector<std::string> opened;
  // The opener accepts whatever reaches it, so a false result from OpenURL comes from the check of
  // the URL itself.
  runtime.application().SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"https://example.org/page?q=1", true}, {"HTTP://example.org", true}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},         {"https://", false},          {"https:///path", false},
      {"http://a b", false},                  {"http://x\n", false},        {"-https://x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Application::OpenURL(c.url), c.openable) << c.url;
  // Refused URLs must be stopped before the opener, so only the two openable cases are recorded.
  EXPECT_EQ(opened.size(), 2u);
}

TEST(ApplicationTest, VersionFrameRateAndQuit) {
  Runtime runtime;
  runtime.application().SetVersion("1.12");
  EXPECT_EQ(Application::version(), "1.12");
  Application::SetTargetFrameRate(60);
  EXPECT_EQ(Application::targetFrameRate(), 60);
  EXPECT_FALSE(Application::isQuitting());
  Application::Quit();
  EXPECT_TRUE(Application::isQuitting());
}

TEST(TimeTest, ClockCountsFramesAndScaledTime) {
  Runtime runtime;
  ManualDriver driver(runtime, 0.25);
  driver.StepFrames(2);
  EXPECT_EQ(Time::frameCount(), 2);
  EXPECT_DOUBLE_EQ(Time::time(), 0.5);
  // The scale applies to later steps and not to time already counted. The next 0.25 s step counts
  // as 0.5 s, so scaled time goes from 0.5 to 1.0, while unscaled time is 3 * 0.25 = 0.75.
  Time::SetTimeScale(2);
  driver.Step();
  EXPECT_DOUBLE_EQ(Time::deltaTime(), 0.5);
  EXPECT_DOUBLE_EQ(Time::time(), 1.0);
  EXPECT_DOUBLE_EQ(Time::unscaledTime(), 0.75);
  auto fixed = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  runtime.clock().SetWallClock([fixed] { return fixed; });
  EXPECT_EQ(Time::UtcNow(), fixed);
}

TEST(MainThreadQueueTest, WorkPostedDuringADrainWaitsForTheNextFrame) {
  Runtime runtime;
  ManualDriver driver(runtime);
  std::vector<int> ran;
  auto queue = runtime.mainThreadQueue();
  // The worker only posts, and is joined so that the work is queued before the first step. The
  // inner Post runs during the drain, so its work belongs to the next frame; otherwise work that
  // keeps reposting itself could hold a frame forever.
  std::thread([&] { queue->Post([&] { ran.push_back(1); queue->Post([&] { ran.push_back(2); }); }); }).join();
  EXPECT_TRUE(ran.empty());
  driver.Step();
  EXPECT_EQ(ran, (std::vector<int>{1}));
  driver.Step();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(ResourcesTest, AssetsAreFoundByTypeAndUnloadedOnesReadAbsent) {
  struct Deck : Asset {
    using Asset::Asset;
  };
  struct Sound : Asset {
    using Asset::Asset;
  };
  Runtime runtime;
  Resources& resources = runtime.resources();
  Deck& first = resources.Add("cards/first", std::make_unique<Deck>("first"));
  resources.Add("cards/second", std::make_unique<Deck>("second"));
  resources.Add("sounds/win", std::make_unique<Sound>("win"));
  EXPECT_EQ(resources.LoadAll<Deck>().size(), 2u);
  // Asking for the base type matches every kind of asset, so here the path prefix alone narrows
  // the result to one.
  EXPECT_EQ(resources.LoadAll<Asset>("sounds/").size(), 1u);
  EXPECT_EQ(resources.Load<Sound>("sounds/win")->name(), "win");
  // The path exists but holds a Sound, so a request for a Deck finds nothing.
  EXPECT_EQ(resources.Load<Deck>("sounds/win"), nullptr);
  Ref<Deck> ref(first);
  resources.Unload(first);
  // A Ref does not keep its asset loaded: it tests false after the unload, while the plain
  // reference first must no longer be used.
  EXPECT_FALSE(ref);
  EXPECT_EQ(resources.LoadAll<Deck>().size(), 1u);
}

TEST(FixedRateDriverTest, RunsUntilQuitAndNotifies) {
  Runtime runtime;
  struct QuitAfter : Component {
    int frames = 0;
    bool notified = false;
    void Update() override {
      if (++frames == 3) Application::Quit();
    }
    void OnApplicationQuit() override { notified = true; }
  };
  auto& quitter = CreateGameObject("q").AddComponent<QuitAfter>();
  FixedRateDriver driver(runtime, 200);
  // The frame that asks to quit is still counted, and OnApplicationQuit has been called by the
  // time Run returns.
  EXPECT_EQ(driver.Run(), 3);
  EXPECT_TRUE(quitter.notified);
}

// The wait between frames is told when the next frame is due; one that returns at once does not
// make the frames come sooner.
TEST(FixedRateDriverTest, WaitsBetweenFramesUntilTheNextIsDue) {
  Runtime runtime;
  struct Stamps : Component {
    std::vector<FixedRateDriver::Clock::time_point> at;
    void Update() override {
      at.push_back(FixedRateDriver::Clock::now());
      if (at.size() == 4) Application::Quit();
    }
  };
  auto& stamps = CreateGameObject("s").AddComponent<Stamps>();
  std::vector<FixedRateDriver::Clock::time_point> deadlines;
  FixedRateDriver driver(runtime, 50);
  // This wait only records the deadline and returns at once, so the driver itself has to hold the
  // next frame back until it is due.
  driver.SetWait([&](FixedRateDriver::Clock::time_point next) { deadlines.push_back(next); });
  EXPECT_EQ(driver.Run(), 4);
  ASSERT_EQ(deadlines.size(), 4u);
  for (std::size_t i = 1; i < stamps.at.size(); ++i) {
    // Deadline i - 1 is the due time of frame i, hence the shifted index.
    EXPECT_GE(stamps.at[i], deadlines[i - 1]) << "frame " << i << " ran before it was due";
    EXPECT_GT(deadlines[i], deadlines[i - 1]);
  }
}

}  // namespace
