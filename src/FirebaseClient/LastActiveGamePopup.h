#pragma once

#include <string>

#include "FirebaseClient/TablesScreen.h"
#include "backend/Document.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "tasks/Task.h"
#include "uikit/ModalWindow.h"

class ProfileScreen;

// Shortly after the lobby opens, offers to go back to the table that the user's profile names
// as his active game, once per visit of the main scene (not after a table connection that
// failed), and not while the disconnect reason is on screen.
class LastActiveGamePopup : public engine::Component {
 public:
  engine::Ref<TablesScreen> tablesScreen;
  engine::Ref<ProfileScreen> profileScreen;
  engine::Ref<uikit::ModalWindow> popup;
  // Scaled seconds between the scene's start and the offer.
  double checkDelay = 2;

  // The popup's confirm button: hides it and joins the offered table.
  void ConfirmButtonClicked();
  const std::string& offeredTableId() const { return shownTableId; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  engine::Routine DelayedCheck();
  void CheckActiveGame();
  void OnTableFetched(const tasks::Task<backend::Document>& read);
  void UpdateAndShowPopup(const TablesScreen::TableRecord& record);

  std::string shownTableId;
  // The record the offer was made from: a table the lobby does not list yet is joined with it.
  TablesScreen::TableRecord shownTable;
};
