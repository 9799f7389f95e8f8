/*
 * Each Update approves seated players who are not yet approved and were not seated at the previous
 * Update, so a pending approval isn't requested twice.
 */
#include "AutoApprover.h"

#include "Networking/TablePlayer.h"
#include "support/TestTableController.h"

void AutoApprover::Update() {
  auto* table = GetComponent<tabletest::TestTableController>();
  if (table == nullptr) return;
  std::set<const void*> seated;
  for (const std::string& userId : table->UsersList()) {
    TablePlayer* player = table->FindPlayer(userId);
    if (player == nullptr || !player->isInTable || player->hasLeftSession) continue;
    seated.insert(player);
    if (!player->wasApproved && !approving_.contains(player)) table->ApproveJoin(*player, amount_);
  }
  // Whoever left his seat drops out here and is approved anew when he returns.
  approving_ = std::move(seated);
}
