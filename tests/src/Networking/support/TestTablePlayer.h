#pragma once

#include <string>
#include <vector>

#include "Networking/TablePlayer.h"
#include "net/NetworkObject.h"

namespace tabletest {

inline constexpr net::AssetId kTestPlayerAsset = 201;

// The test game's player: the framework's player with hooks that write what they were called
// with, so client-side tests can see hook order.
class TestTablePlayer final : public TablePlayer {
 public:
  std::vector<std::string> hookCalls;

 protected:
  void TablePositionHook(std::int16_t oldValue, std::int16_t newValue) override;
  void IsInTableHook(bool oldValue, bool newValue) override;
  void BalanceHook(int oldValue, int newValue) override;
};

// The player object: identity, match interest, the player (sent at every change).
void BuildTestPlayer(engine::GameObject& root);

}  // namespace tabletest
