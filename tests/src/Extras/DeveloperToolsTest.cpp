/*
 * Drives two developer components in a simulated scene, one through key presses and stepped frames
 * and the other by a direct call. Results are read from the component's public cards, the captured
 * log and a callback counter.
 */
#include <gtest/gtest.h>

#include <string>

#include "Core/PokerHandValueEvaluator.h"
#include "Extras/CardsTester.h"
#include "Extras/ConnectionButtons.h"
#include "engine/Drivers.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace {

class DeveloperToolsTest : public testing::Test {
 protected:
  // Declared before the driver, which is built from it; members are constructed in this order.
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
  engine::LogCapture log;
};

TEST_F(DeveloperToolsTest, RDealsFreshHandsAndTValuesTheHandBeforeADealInTheSameFrame) {
  auto& tester = runtime.scenes().activeScene().CreateRoot("Tester").AddComponent<CardsTester>();
  driver.Step();
  for (int deal = 0; deal < 2; ++deal) {
    runtime.keyboard().Press('R');
    driver.Step();
    EXPECT_NE(tester.card1, CardsEnum::None);
    EXPECT_NE(tester.card1, tester.card2);
    EXPECT_NE(tester.card2, tester.card3);
    EXPECT_NE(tester.card1, tester.card3);
  }
  driver.Step();  // a key reads as down for one frame only
  // Copied before the step because the same frame that logs the hand's value also deals new cards
  // over it.
  const CardsEnum old[3] = {tester.card1, tester.card2, tester.card3};
  runtime.keyboard().Press('t');
  runtime.keyboard().Press('r');
  driver.Step();
  const std::string oldValue = std::to_string(PokerHandValueEvaluator::EvaluateHandValue(old[0], old[1], old[2]));
  EXPECT_TRUE(log.Contains(oldValue, engine::LogLevel::Info));
  // Being the last entry shows that the deal logs nothing after the value.
  EXPECT_EQ(log.entries().back().message, oldValue);
}

TEST_F(DeveloperToolsTest, StopWithNothingRunningStillHidesTheTableControls) {
  auto& buttons = runtime.scenes().activeScene().CreateRoot("Buttons").AddComponent<ConnectionButtons>();
  int hidden = 0;
  buttons.hideTableControls = [&hidden] { ++hidden; };
  buttons.Stop();  // no network manager in this scene: nothing to stop
  EXPECT_EQ(hidden, 1);
}

}  // namespace
