/*
 * Keeps the owners of a pending swara bank as two lists, tied players and paid joins, from which
 * ShareOut computes the refunds without changing either list.
 */
#include "Networking/Poker/PokerSwaraStakes.h"

#include <algorithm>
#include <utility>

void PokerSwaraStakes::Reset(std::vector<std::string> participants) {
  participants_ = std::move(participants);
  joins_.clear();
}

void PokerSwaraStakes::AddJoin(const std::string& userId, std::int64_t cost) {
  if (cost > 0) joins_.push_back(Share{userId, cost});
}

void PokerSwaraStakes::Clear() {
  participants_.clear();
  joins_.clear();
}

std::vector<PokerSwaraStakes::Share> PokerSwaraStakes::ShareOut(std::int64_t bank) const {
  std::vector<Share> shares;
  std::int64_t left = std::max<std::int64_t>(bank, 0);
  for (const Share& join : joins_) {
    // Joins are served in the order they were paid, each capped by what is left. A bank of 100
    // with one join of 30 leaves 70, which three tied players receive as 23, 23 and 24.
    const std::int64_t back = std::min(join.amount, left);
    if (back > 0) shares.push_back(Share{join.userId, back});
    left -= back;
  }
  if (left == 0) return shares;
  if (participants_.empty()) {
    if (!joins_.empty()) shares.push_back(Share{joins_.back().userId, left});
    return shares;
  }
  for (std::size_t k = 0; k < participants_.size(); ++k) {
    const std::int64_t share = left / static_cast<std::int64_t>(participants_.size() - k);
    if (share > 0) shares.push_back(Share{participants_[k], share});
    left -= share;
  }
  return shares;
}
