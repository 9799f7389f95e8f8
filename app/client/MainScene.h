#pragma once

namespace engine {
class GameObject;
class Scene;
}  // namespace engine
namespace uikit {
class ModalWindow;
class TabView;
}
class DisconnectReasonPopup;
class ProfileScreen;

// "MainScene", where a signed-in player lands and where the client returns when a table
// connection ends: the profile on the left, the lobby and the match history as two tabs on the
// right, the version gate, the disconnect popup and the listeners' error window above them.
class MainScene {
 public:
  static constexpr const char* kName = "MainScene";

  // What the lobby's and the history's screens are built into.
  struct Places {
    engine::GameObject& lobby;    // the "Столи" tab's area, empty
    engine::GameObject& history;  // the "Історія ігор" tab's area, empty
    engine::GameObject& modals;   // above every screen, for popups
    ProfileScreen& profile;       // LastActiveGameId for the last-active-game offer
    uikit::ModalWindow& listenerErrorWindow;  // the error window of every listening screen
    uikit::TabView& sections;                 // the lobby's and the history's tabs
    DisconnectReasonPopup& disconnectPopup;   // why a table connection or a join ended
  };

  static void Build(engine::Scene& scene);
  // The layout and the screens of this file; Build adds the lobby and the history into the places.
  static Places BuildFrame(engine::Scene& scene);
};
