#include "Chat/ChatSendRate.h"

#include <algorithm>

#include "net/ClientConnection.h"

bool ChatSendRate::TryTake(const net::ClientConnection& sender, double now) {
  Allowance& allowance = AllowanceOf(sender, now);
  allowance.tokens = std::min(kBurst, allowance.tokens + std::max(0.0, now - allowance.updatedAt) * kPerSecond);
  allowance.updatedAt = now;
  if (allowance.tokens < 1) return false;
  allowance.tokens -= 1;
  return true;
}

ChatSendRate::Allowance& ChatSendRate::AllowanceOf(const net::ClientConnection& sender, double now) {
  std::erase_if(allowances_, [](const Allowance& allowance) { return allowance.connection.expired(); });
  for (Allowance& allowance : allowances_) {
    if (allowance.connection.lock().get() == &sender) return allowance;
  }
  allowances_.push_back(Allowance{sender.weak_from_this(), kBurst, now});
  return allowances_.back();
}
