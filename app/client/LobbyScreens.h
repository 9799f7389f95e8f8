#pragma once

#include "engine/GameObject.h"

class LastActiveGamePopup;
class MatchScreen;
class ProfileScreen;
class TablesScreen;
class UiFactory;
namespace uikit {
class ModalWindow;
}

// The main scene's lobby and match history as the player sees them: the play menu with one
// big button per game, each game's scrolling list of tables, the table details window, the
// offer to go back to the last active table, and the history page with its slider and its
// message-like entries. Scene data only: the behaviour is the screens'.
class LobbyScreens {
 public:
  // The lobby in `place` (the "Столи" tab), its details window among the popups in `modals`,
  // where the scene switcher to the network scene also lives (it stays active whichever tab
  // is shown).
  static TablesScreen& BuildLobby(const UiFactory& ui, engine::GameObject& place, engine::GameObject& modals, uikit::ModalWindow& errorWindow);
  // The history in `place` (the "Історія ігор" tab), reading table names through the lobby.
  static MatchScreen& BuildHistory(const UiFactory& ui, engine::GameObject& place, TablesScreen& tables);
  // The last-active-game offer among the popups.
  static LastActiveGamePopup& BuildLastActiveGamePopup(const UiFactory& ui, engine::GameObject& modals, TablesScreen& tables, ProfileScreen& profile);

  // One row of a game's table list, and one entry of a match's history.
  static engine::Template TableEntryTemplate(const UiFactory& ui);
  static engine::Template HistoryEntryTemplate(const UiFactory& ui);
};
