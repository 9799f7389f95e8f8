/*
 * Records each hook call as one text entry, in call order, and builds the player object whose
 * component makes those entries.
 */
#include "support/TestTablePlayer.h"

#include "engine/GameObject.h"
#include "net/MatchInterest.h"

namespace tabletest {

void TestTablePlayer::TablePositionHook(std::int16_t oldValue, std::int16_t newValue) {
  // The 16-bit values promote to int, so -1 to 3 gives "TablePosition(-1,3)".
  hookCalls.push_back("TablePosition(" + std::to_string(oldValue) + "," + std::to_string(newValue) + ")");
}
void TestTablePlayer::IsInTableHook(bool oldValue, bool newValue) {
  // Bools print as 1 or 0, so false to true gives "IsInTable(0,1)".
  hookCalls.push_back("IsInTable(" + std::to_string(oldValue) + "," + std::to_string(newValue) + ")");
}
void TestTablePlayer::BalanceHook(int oldValue, int newValue) {
  hookCalls.push_back("Balance(" + std::to_string(oldValue) + "," + std::to_string(newValue) + ")");
}

void BuildTestPlayer(engine::GameObject& root) {
  root.SetName("TestPlayer");
  root.AddComponent<net::NetworkObject>(kTestPlayerAsset);
  root.AddComponent<net::MatchInterest>();
  root.AddComponent<TestTablePlayer>().syncInterval = 0;
}

}  // namespace tabletest
