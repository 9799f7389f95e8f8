// Several backend calls under way at once, against a real service.
#include "backend/HttpsCallerPool.h"

#include <atomic>
#include <thread>
#include <vector>

#include "BackendTestSupport.h"

namespace backendtest {
namespace {

class CallerPoolTest : public BackendTest {};

// Each of four threads makes its calls over a connection the pool lends it; after the service
// restarted, the pool's connections are gone and each caller opens a new one.
TEST_F(CallerPoolTest, ConcurrentCallsShareAtMostOneConnectionEachAndReachARestartedService) {
  backend::HttpsCallerPool pool(backend::ServiceEndpoint::Parse(access.url, access.fingerprint, "").value(), std::chrono::milliseconds(5000));
  constexpr int kThreads = 4;
  constexpr int kCallsEach = 10;
  auto callFromEveryThread = [&pool] {
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kCallsEach; ++i) {
          auto reply = pool.Call("GET", "/v1/status", "", "", true);
          if (reply && reply.value().status == 200) ++answered;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    return answered.load();
  };
  EXPECT_EQ(callFromEveryThread(), kThreads * kCallsEach);
  EXPECT_LE(pool.size(), static_cast<std::size_t>(kThreads));
  service.Stop();
  service.Start();
  EXPECT_EQ(callFromEveryThread(), kThreads * kCallsEach);
  EXPECT_LE(pool.size(), static_cast<std::size_t>(kThreads));
}

// A backend stopped with commits under way and waiting: each commit it reported done is stored,
// each it reported canceled was never sent.
TEST_F(CallerPoolTest, AStoppedBackendStoredEveryCommitItReportedDoneAndNoneItCanceled) {
  auto options = Options(backend::BackendOptions::Mode::Service);
  options.concurrentCalls = 8;
  auto writer = Open(options);
  std::vector<tasks::Task<void>> commits;
  for (int i = 0; i < 60; ++i) commits.push_back(writer->documents().DocAt("tally/d" + std::to_string(i)).Set({{"n", i}}));
  ASSERT_TRUE(PumpUntil([&] { return commits.front().IsCompleted(); }));
  writer.reset();
  auto reader = OpenService();
  int done = 0;
  int canceled = 0;
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(commits[i].IsCompleted()) << "commit " << i << " was left pending by the stop";
    const auto stored = Await(reader->documents().DocAt("tally/d" + std::to_string(i)).Get());
    ASSERT_TRUE(stored.IsCompletedSuccessfully()) << stored.Error();
    if (commits[i].IsCompletedSuccessfully()) {
      ++done;
      EXPECT_TRUE(stored.Result().exists()) << "commit " << i << " was reported done and is not stored";
    } else if (commits[i].IsCanceled()) {
      ++canceled;
      EXPECT_FALSE(stored.Result().exists()) << "commit " << i << " was reported canceled and is stored";
    }
  }
  EXPECT_GE(done, 1);
  EXPECT_EQ(done + canceled, 60) << "a commit ended with an error";
}

}  // namespace
}  // namespace backendtest
