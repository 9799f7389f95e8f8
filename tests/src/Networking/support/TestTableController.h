#pragma once

#include <set>
#include <string>
#include <vector>

#include "Networking/TableController.h"
#include "engine/Ref.h"
#include "net/NetworkObject.h"
#include "support/TestGameSettings.h"

namespace tabletest {

inline constexpr net::AssetId kTestTableAsset = 202;

// A game with trivial rules on the table framework. Each dealt player puts `stake` chips into
// a pot; FinishGame gives the pot to one player, StopGame (or any other end) gives every stake
// back, by user id when the player's object is gone. It records the framework's calls to it.
class TestTableController final : public TableController {
 public:
  // Users the game refuses at admission.
  std::set<std::string> refusedUsers;
  // The framework's calls to the game, in order ("Delete(u1)", "Reconnect(u1)", ...).
  std::vector<std::string> calls;

  TableGameMode GameMode() const override { return mode_; }
  void AutoReApproveServer(TablePlayer& player) override;

  // The game's approval: buys in `amount` (0: none) and approves, when the player is seated,
  // has not left, is allowed and then holds at least the minimum buy-in. With a buy-in the
  // approval follows the account's answer; false when it is refused at once or, without one,
  // the player is not approved.
  bool ApproveJoin(TablePlayer& player, int amount);
  // Settles the running game: the pot goes to the winner, by user id when his object is gone.
  void FinishGame(const std::string& winnerUserId);
  // Ends the running game without settlement: stakes go back.
  void StopGame() { SetIsPlaying(false); }
  // Puts chips on a live player's table money (a bet remainder, say); false when the ledger
  // refuses them.
  bool GiveChips(TablePlayer& player, int amount);
  int Pot() const;
  // From the pot to an account.
  void ReturnToAccount(const std::string& userId, int amount) { ReturnUserBalance(ChipPlace::Record(potChips_), userId, amount); }
  void ReturnToAccount(TablePlayer& player, int amount) { ReturnUserBalance(ChipPlace::Record(potChips_), player, amount); }
  // The pot is nobody's in the escrows (its chips are off the balances while a game runs).
  std::int64_t UnattributedChips() const override { return potChips_; }
  const std::vector<std::string>& DealtUsers() const { return dealtUsers_; }

  // Framework operations the tests call directly.
  using TableController::AddHistoryEntry;
  using TableController::AlignUserBalance;
  using TableController::BuildAndSendMatchHistory;
  using TableController::ClearMatchHistory;
  using TableController::IncrementCommissionBalance;
  using TableController::MatchHistoryEntries;
  using TableController::ReApproveServer;
  using TableController::RemoveAndDisconnectUserServer;
  using TableController::SetOffGameDisconnectTimeServer;
  using TableController::TakeUserBalance;
  using TableController::TerminateServer;

 protected:
  bool AddUserValidate(net::ClientConnection& conn, const AuthenticationData& authData) override;
  void SetIsPlaying(bool value) override;
  TablePlayer* CreateTableUserPlayer(const AuthenticationData& authData) override;
  void ReconnectTableUserPlayer(const std::string& userId) override;
  void DeleteTableUserPlayer(TablePlayer& player) override;
  bool IsPlayerAllowedToParticipateFurther(TablePlayer& player) override;
  bool ShouldReapprovePlayer(TablePlayer& player) override;
  bool ShouldAutoReapprovePlayerOnStart(TablePlayer& player) override;
  std::optional<std::string> ApplyGameSettings(const TableSettings& settings) override;

 private:
  struct Stake {
    engine::Ref<TablePlayer> player;
    std::string userId;
    int amount = 0;
  };
  void PayTo(const Stake& stake, int amount);
  bool ApproveIfEnough(TablePlayer& player);

  TableGameMode mode_ = TableGameMode::None;
  TestGameSettings rules_;
  std::vector<Stake> stakes_;
  // The chips of the stakes, a place of the table's ledger.
  std::int64_t potChips_ = 0;
  std::vector<std::string> dealtUsers_;
  bool settled_ = false;
};

// The table object: identity, match interest, the test game's table (sent at every change).
void BuildTestTable(engine::GameObject& root);

}  // namespace tabletest
