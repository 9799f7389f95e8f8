#pragma once

#include <optional>
#include <string>
#include <vector>

#include "FirebaseClient/FirebaseObjects.h"
#include "FirebaseClient/MatchHistory/MatchHistoryEntryGUI.h"
#include "FirebaseClient/MatchHistory/PokerPlayerInitialValues.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ref.h"

// Shows one stored match as a column of message-like entries: each player's starting values
// first, then every recorded action with its text and, where it moved the player's balance,
// the new balance.
class MatchHistoryView : public engine::Component {
 public:
  using PokerPlayerInitialValues = ::PokerPlayerInitialValues;

  // Sender of entries of no particular player (user index 254), and the name of a player the
  // match does not list (255) or whose user record could not be read.
  static constexpr const char* kSystemName = "Система";
  static constexpr const char* kUnknownPlayerName = "Невідомий гравець";

  engine::Ref<engine::GameObject> entriesParent;
  // Builds one entry; its root carries a MatchHistoryEntryGUI.
  engine::Template entryTemplate;
  engine::Color anteBetColor;
  engine::Color allInAnteBetColor;
  engine::Color raiseColor;
  engine::Color darkRaiseColor;
  engine::Color allInColor;
  engine::Color matchColor;
  engine::Color fallColor;
  engine::Color giveCardsColor;
  engine::Color viewCardsColor;
  engine::Color winColor;
  engine::Color initialValuesColor;
  engine::Color defaultColor;

  // Rebuilds the entries. usersData holds, in the order of the match's players, each player's
  // editable record, or nothing when it could not be read; localPlayerIndex is the user's own
  // position among the players, or -1. An index without a record (or outside usersData) is
  // shown under kUnknownPlayerName without an avatar or a balance line.
  void SetMatchHistory(const MatchHistory& matchHistory, const std::vector<std::optional<UserEditableData>>& usersData, int localPlayerIndex);

  const std::vector<engine::Ref<MatchHistoryEntryGUI>>& entries() const { return entryGUIs; }

 private:
  engine::Color GetColor(MatchActionEnum action) const;
  MatchHistoryEntryGUI* CreateEntry();

  std::vector<engine::Ref<MatchHistoryEntryGUI>> entryGUIs;
};
