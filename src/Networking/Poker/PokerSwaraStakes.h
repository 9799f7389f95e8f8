#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Who owns the chips of the pending swara bank, should the swara never be played (nobody is
// dealt into it, or the table stops or terminates while it is pending): the tied players who
// made it, and the players who paid to join it.
class PokerSwaraStakes {
 public:
  struct Share {
    std::string userId;
    std::int64_t amount = 0;
    friend bool operator==(const Share&, const Share&) = default;
  };

  // A new swara made by these tied players (user ids in seat order); earlier joins are forgotten.
  void Reset(std::vector<std::string> participants);
  void AddJoin(const std::string& userId, std::int64_t cost);
  void Clear();
  bool empty() const { return participants_.empty() && joins_.empty(); }

  // How `bank` goes back: each join cost to its payer, the rest in equal shares to the tied
  // players in seat order (the last one gets what division leaves over). Every chip of the bank
  // is in exactly one share; without tied players the rest goes to the joiners' last payer.
  std::vector<Share> ShareOut(std::int64_t bank) const;

 private:
  std::vector<std::string> participants_;
  std::vector<Share> joins_;
};
