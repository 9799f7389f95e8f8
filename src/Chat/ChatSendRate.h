#pragma once

#include <memory>
#include <vector>

#include "net/TokenBucket.h"

namespace net {
class ClientConnection;
}

// The table server's limit on chat items per connection: a burst of kBurst items, then one
// every 1 / kPerSecond seconds (a token bucket). An honest client never reaches it: its
// player types and taps far slower. Closed connections are forgotten.
class ChatSendRate {
 public:
  static constexpr double kBurst = 5;
  static constexpr double kPerSecond = 1;

  // Takes one item's allowance of `sender` at time `now` (seconds of a steady clock); false
  // when the sender has none left, and the item is to be dropped.
  bool TryTake(const net::ClientConnection& sender, double now);

 private:
  struct Allowance {
    std::weak_ptr<const net::ClientConnection> connection;
    net::TokenBucket tokens;
  };

  Allowance& AllowanceOf(const net::ClientConnection& sender, double now);

  std::vector<Allowance> allowances_;
};
