/*
 * Lets two processes work on one store file: the service of the test and a peer program. The peer
 * takes the store's path and an operation as arguments, and its exit code tells whether it
 * succeeded. One test watches the peer's write through a listener, the other counts competing
 * increments.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "BackendTestSupport.h"

extern char** environ;

namespace {

using namespace backend;

// Starts the peer process on this test's store; returns its pid.
pid_t StartPeer(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{BACKEND_PEER_PATH};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of all, which must not change from here until the spawn.
  for (auto& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, BACKEND_PEER_PATH, nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

int WaitPeer(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A peer ended by a signal gives -1, so it cannot pass for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SharedStoreTest : public backendtest::BackendTest {};

TEST_F(SharedStoreTest, AListenerSeesAWriteOfAnotherProcess) {
  auto store = OpenService();
  std::vector<int> seen;
  auto listener = store->documents().DocAt("tables/t1").Listen([&](const Document& document) {
    seen.push_back(document.FieldAs<int>("PlayersCount").value_or(-1));
  });
  // Waits for the first snapshot, so that the peer's write arrives as a second one.
  ASSERT_TRUE(PumpUntil([&] { return seen.size() == 1; }));
  const pid_t peer = StartPeer({dir.File("store.db"), "set", "tables/t1", "PlayersCount", "4"});
  ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(WaitPeer(peer), 0);
  EXPECT_EQ(seen, (std::vector<int>{-1, 4}));
  listener.Stop();
}

TEST_F(SharedStoreTest, WritersOfTwoProcessesLoseNoUpdate) {
  auto store = OpenService();
  ExpectOk(store->documents().DocAt("global/counter").Set({{"n", 0}}));
  const pid_t peer = StartPeer({dir.File("store.db"), "increment", "global/counter", "n", "200"});
  for (int i = 0; i < 200; ++i) ExpectOk(store->documents().DocAt("global/counter").Increment({{"n", 1}}));
  EXPECT_EQ(WaitPeer(peer), 0);
  EXPECT_EQ(Await(store->documents().DocAt("global/counter").Get()).Result().FieldAs<int>("n"), 400);
}

}  // namespace
