/*
 * Rebuilds the list of entries from a stored match in two passes. The first reads each poker
 * player's starting values and makes them the opening balances; the second walks the history in
 * order, skips entries without text, and carries those balances forward through ProcessBalance.
 * Each entry is instantiated by CreateEntry, filled by Show and then kept in entryGUIs, which the
 * next rebuild uses to destroy the old objects.
 */
#include "FirebaseClient/MatchHistory/MatchHistoryView.h"

#include "FirebaseClient/MatchHistory/MatchHistoryFormatterHelper.h"
#include "engine/Log.h"

namespace {

constexpr int kSystemIndex = 254;
constexpr int kMissingPlayerIndex = 255;

struct Sender {
  std::string name;
  int avatar = -1;
};

Sender SenderOf(int userIndex, const std::vector<std::optional<UserEditableData>>& usersData) {
  // Tested before the range check, so 254 means the system whatever the size of usersData.
  if (userIndex == kSystemIndex) return {MatchHistoryView::kSystemName, -1};
  if (userIndex < 0 || static_cast<std::size_t>(userIndex) >= usersData.size() || !usersData[static_cast<std::size_t>(userIndex)]) {
    return {MatchHistoryView::kUnknownPlayerName, -1};
  }
  const UserEditableData& user = *usersData[static_cast<std::size_t>(userIndex)];
  return {user.nickname, user.avatar};
}

}  // namespace

void MatchHistoryView::SetMatchHistory(const MatchHistory& matchHistory, const std::vector<std::optional<UserEditableData>>& usersData,
                                       int localPlayerIndex) {
  for (const auto& entry : entryGUIs) {
    // The old objects are destroyed while the list still refers to them; clearing it first would
    // lose the way to reach them.
    if (entry) engine::Destroy(entry->gameObject());
  }
  entryGUIs.clear();

  std::vector<int> balances(usersData.size(), 0);
  if (matchHistory.gameMode == TableGameMode::Poker36 || matchHistory.gameMode == TableGameMode::Poker21) {
    for (std::size_t p = 0; p < usersData.size(); ++p) {
      const auto initial = PokerPlayerInitialValues::FetchFromHistory(matchHistory, static_cast<int>(p));
      balances[p] = initial.balance;
      MatchHistoryEntryGUI* entry = CreateEntry();
      // CreateEntry fails on the scene's setup, which would fail the later entries too, so the
      // rebuild stops.
      if (entry == nullptr) return;
      const Sender sender = SenderOf(static_cast<int>(p), usersData);
      entry->Show(sender.name, initial.FormatText(), sender.avatar, initialValuesColor, static_cast<int>(p) == localPlayerIndex);
      entryGUIs.emplace_back(entry);
    }
  }

  for (const MatchHistoryEntry& h : matchHistory.history) {
    const int userIndex = h.userIndex;
    std::optional<std::string> text = MatchHistoryFormatterHelper::GetFormattedString(h);
    if (!text) continue;
    MatchHistoryEntryGUI* entry = CreateEntry();
    if (entry == nullptr) return;
    // A player's balance is followed only where the match has a slot for him.
    if (userIndex < kSystemIndex && static_cast<std::size_t>(userIndex) < balances.size()) {
      // A negative index does not get here, since as size_t it exceeds the number of slots. The
      // reference carries the new balance over to this player's next entry: 500 with a raise of 50
      // becomes 450, and a further raise of 20 then gives 430.
      int& balance = balances[static_cast<std::size_t>(userIndex)];
      const int updated = MatchHistoryFormatterHelper::ProcessBalance(h, balance);
      // An entry with the value 0 moves nothing and so gets no balance line.
      if (updated != balance) {
        *text += "\nНовий баланс: " + std::to_string(updated);
        balance = updated;
      }
    }
    const Sender sender = userIndex == kMissingPlayerIndex ? Sender{kUnknownPlayerName, -1} : SenderOf(userIndex, usersData);
    entry->Show(sender.name, *text, sender.avatar, GetColor(h.action), userIndex == localPlayerIndex);
    entryGUIs.emplace_back(entry);
  }
}

MatchHistoryEntryGUI* MatchHistoryView::CreateEntry() {
  if (!entriesParent || !entryTemplate) {
    engine::Log::Error("MatchHistoryView has no entry template or parent");
    return nullptr;
  }
  engine::GameObject& created = engine::Instantiate(entryTemplate, entriesParent.get());
  auto* entry = created.GetComponent<MatchHistoryEntryGUI>();
  if (entry == nullptr) {
    engine::Log::Error("MatchHistoryView's entry template has no MatchHistoryEntryGUI");
    // Without this the unusable object would stay under entriesParent; the caller still gets null.
    engine::Destroy(created);
  }
  return entry;
}

engine::Color MatchHistoryView::GetColor(MatchActionEnum action) const {
  switch (action) {
    case MatchActionEnum::PokerAnteBank: return anteBetColor;
    case MatchActionEnum::PokerAnteBankAllIn: return allInAnteBetColor;
    case MatchActionEnum::PokerCardsAreGiven: return giveCardsColor;
    case MatchActionEnum::PokerViewedCards: return viewCardsColor;
    case MatchActionEnum::PokerFall: return fallColor;
    case MatchActionEnum::PokerDarkRaise: return darkRaiseColor;
    case MatchActionEnum::PokerRaise: return raiseColor;
    case MatchActionEnum::PokerMatch: return matchColor;
    case MatchActionEnum::PokerAllIn: return allInColor;
    case MatchActionEnum::PokerWin: return winColor;
    default: return defaultColor;
  }
}
