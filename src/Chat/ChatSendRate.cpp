/*
 * Finds or makes the sender's token bucket and takes one token from it.
 */
#include "Chat/ChatSendRate.h"

#include "net/ClientConnection.h"

bool ChatSendRate::TryTake(const net::ClientConnection& sender, double now) { return AllowanceOf(sender, now).tokens.TryTake(now); }

ChatSendRate::Allowance& ChatSendRate::AllowanceOf(const net::ClientConnection& sender, double now) {
  // Closed connections go first, so a new connection at a reused address cannot match an old
  // bucket.
  std::erase_if(allowances_, [](const Allowance& allowance) { return allowance.connection.expired(); });
  for (Allowance& allowance : allowances_) {
    if (allowance.connection.lock().get() == &sender) return allowance;
  }
  allowances_.push_back(Allowance{sender.weak_from_this(), net::TokenBucket(kBurst, kPerSecond, now)});
  return allowances_.back();
}
