#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "net/detail/NetworkClockEstimator.h"

namespace {

TEST(NetworkClockEstimatorTest, TheFirstAnswerSetsTheClockAndLaterOnesAreSmoothed) {
  net::NetworkClockEstimator clock;
  EXPECT_FALSE(clock.synchronized());
  EXPECT_EQ(clock.ServerTimeAt(5.0), 5.0);
  // Sent at 10, answered with 110.1 (the middle of a 0.2 s round trip), received at 10.2.
  clock.AddSample(10.0, 110.1, 10.2);
  EXPECT_TRUE(clock.synchronized());
  EXPECT_NEAR(clock.rtt(), 0.2, 1e-12);
  EXPECT_NEAR(clock.ServerTimeAt(11.0), 111.0, 1e-12);
  // One slow answer (a 1.2 s round trip whose middle says an offset of 101) moves the estimate a
  // fifth of the way.
  clock.AddSample(20.0, 121.6, 21.2);
  EXPECT_NEAR(clock.rtt(), 0.2 + 0.2 * (1.2 - 0.2), 1e-12);
  EXPECT_NEAR(clock.ServerTimeAt(30.0), 130.0 + 0.2 * 1.0, 1e-9);
}

TEST(NetworkClockTest, AClientFollowsTheServersClockFromPingsBehindItsBuffer) {
  nettest::NetFixture fixture;
  // The server's clock runs 100 s ahead of the client's local clock.
  fixture.server->SetClock([] { return engine::Time::unscaledTime() + 100.0; });
  net::NetworkClient& client = fixture.AddClient();
  client.Poll();           // connected; the first ping leaves
  fixture.driver.StepSeconds(0.2);
  fixture.server->Poll();  // answered with the server's clock
  fixture.driver.StepSeconds(0.2);
  client.Poll();           // a 0.4 s round trip
  EXPECT_NEAR(client.rtt(), 0.4, 1e-6);
  EXPECT_NEAR(client.time(), fixture.server->time() - client.timelineBuffer, 1e-6);
  EXPECT_DOUBLE_EQ(client.timelineBuffer, 2 * net::NetworkedComponent::kDefaultSyncInterval);
}

}  // namespace
