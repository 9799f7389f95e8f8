/*
 * Tests that FrameReader gives back the messages that FrameQueue framed, each behind a four-byte
 * little-endian length, and that it refuses a length over its limit for good. FeedInChunks cuts a
 * stream into pieces to imitate the arbitrary splits of a network read.
 */
#include <gtest/gtest.h>

#include "net/tls/FrameQueue.h"
#include "net/tls/FrameReader.h"

namespace net {
namespace {

using Message = std::vector<std::uint8_t>;

// `chunk` must not be 0, or the loop never advances. The last piece may be shorter.
std::vector<Message> FeedInChunks(FrameReader& reader, std::span<const std::uint8_t> stream, std::size_t chunk,
                                  bool& intact) {
  std::vector<Message> messages;
  intact = true;
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    // Feed stands left of && so that it runs even after a failure; one false result keeps `intact`
    // false.
    intact = reader.Feed(stream.subspan(at, std::min(chunk, stream.size() - at)),
                         [&](Message&& message) { messages.push_back(std::move(message)); }) && intact;
  }
  return messages;
}

TEST(FrameReader, ReassemblesWhatTheQueueFramedHoweverTheBytesAreSplit) {
  const std::vector<Message> sent = {{}, {'a'}, Message(300, 3), Message(70'000, 9), {1, 2, 3, 4}};
  FrameQueue queue;
  for (const Message& message : sent) queue.Append(message);
  const std::span<const std::uint8_t> stream = queue.BeginWrite();
  ASSERT_EQ(stream.size(), 4 * sent.size() + 1 + 300 + 70'000 + 4);
  // The first message is empty, so its frame is four zero bytes and byte 4 is the low byte of the
  // next length, 1.
  EXPECT_EQ(stream[4], 1) << "lengths are little-endian";

  // Sizes 1 and 3 split the length itself, 4 ends exactly behind it, and 5 takes a byte of what
  // follows.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{4096},
                                  stream.size()}) {
    SCOPED_TRACE(chunk);
    FrameReader reader;
    bool intact = false;
    EXPECT_EQ(FeedInChunks(reader, stream, chunk, intact), sent);
    EXPECT_TRUE(intact);
  }
}

TEST(FrameReader, StopsForGoodAtAFrameOverTheLimit) {
  FrameReader reader(16);
  // A 16-byte message, then a length of 17. A reader that went on after the refused length would
  // find an empty frame and then "no".
  const std::vector<std::uint8_t> stream = {16, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                            17, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'n', 'o'};
  bool intact = true;
  const std::vector<Message> messages = FeedInChunks(reader, stream, 2, intact);
  ASSERT_EQ(messages.size(), 1u) << "a message of exactly the limit passes";
  EXPECT_EQ(messages[0].size(), 16u);
  EXPECT_FALSE(intact);
  EXPECT_EQ(reader.refusedLength(), 17u);
  // The stream starts with a valid frame, yet a reader that has refused once must not deliver it.
  EXPECT_FALSE(reader.Feed(stream, [](Message&&) { ADD_FAILURE() << "nothing is read after the refusal"; }));
}

}  // namespace
}  // namespace net
