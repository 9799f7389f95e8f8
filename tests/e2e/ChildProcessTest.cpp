#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace {

// A descriptor the parent left inheritable (as a library's sockets are) does not reach the child:
// once the parent closes its end, the other end sees the close while the child still runs.
TEST(ChildProcessTest, AChildGetsNoDescriptorOfItsParentButItsStandardStreams) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ChildProcess child("/bin/sleep", {"30"});
  ASSERT_TRUE(child.started());
  ::close(ends[1]);
  pollfd readable{ends[0], POLLIN, 0};
  EXPECT_EQ(::poll(&readable, 1, 5000), 1);
  char byte = 0;
  EXPECT_EQ(::read(ends[0], &byte, 1), 0);
  ::close(ends[0]);
}

}  // namespace
