/*
 * Opens, refreshes and closes the details panel of one table. The panel holds just the table's id
 * and asks the lobby for the record each time, so the lobby's change events need to carry no data.
 * Its two event subscriptions start on opening and end in Hide or on disable.
 */
#include "FirebaseClient/Tables/TableInfoViewGUIBase.h"

#include "FirebaseClient/TablesScreen.h"

namespace {

void SetNumber(const engine::Ref<ui::Text>& label, int value) {
  if (label) label->SetText(std::to_string(value));
}

}  // namespace

void TableInfoViewGUIBase::SetViewableTableId(TablesScreen* screen, const std::string& tableId) {
  // The tokens belong to the previous lobby's events, so they are removed there before
  // tablesScreen is overwritten.
  if (tablesScreen && tablesScreen.get() != screen) Unsubscribe();
  tablesScreen = screen;
  viewableTableId = tableId;
  // Opening another table of the same lobby keeps the subscriptions: the handlers compare with
  // viewableTableId when they are called.
  if (!isSubsrcribed && tablesScreen) {
    changedToken = tablesScreen->OnSetupChanged.Add([self = engine::Ref<TableInfoViewGUIBase>(this)](const std::string& id) {
      if (self) self->OnSetupChanged(id);
    });
    removedToken = tablesScreen->OnSetupRemoved.Add([self = engine::Ref<TableInfoViewGUIBase>(this)](const std::string& id) {
      if (self) self->OnSetupRemoved(id);
    });
    isSubsrcribed = true;
  }
  UpdateGUI();
  // A table that UpdateGUI found missing or no longer Active stays hidden.
  const BaseTableSetup* record = ShownRecord();
  if (record != nullptr && record->Status == TableStatus::Active) gameObject().SetActive(true);
  else Hide();
}

const BaseTableSetup* TableInfoViewGUIBase::ShownRecord() const { return tablesScreen ? tablesScreen->FindTable(viewableTableId) : nullptr; }

void TableInfoViewGUIBase::OnSetupChanged(const std::string& tableId) {
  if (tableId == viewableTableId) UpdateGUI();
}

void TableInfoViewGUIBase::OnSetupRemoved(const std::string& tableId) {
  if (tableId == viewableTableId) Hide();
}

void TableInfoViewGUIBase::UpdateGUI() {
  const BaseTableSetup* record = ShownRecord();
  if (tableTimer) tableTimer->Init(tablesScreen.get(), viewableTableId);
  if (record == nullptr || record->Status != TableStatus::Active) {
    Hide();
    return;
  }
  if (modeText) modeText->SetText(GetDisplayName(record->Mode));
  if (nameText) nameText->SetText(record->Name);
  SetNumber(minPlayersText, record->MinPlayers);
  SetNumber(maxPlayersText, record->MaxPlayers);
  SetNumber(maxTotalPlayersText, record->MaxTotalPlayers);
  SetNumber(playersCountText, record->PlayersCount);
  SetNumber(viewersCountText, record->ViewersCount);
}

void TableInfoViewGUIBase::Hide() {
  gameObject().SetActive(false);
  // Also when the panel was hidden already (no disable callback then).
  Unsubscribe();
}

void TableInfoViewGUIBase::PlayButtonClicked() {
  // Hide leaves viewableTableId and tablesScreen set, so the join below can still use them.
  Hide();
  if (tablesScreen) tablesScreen->ConnectToTable(viewableTableId);
}

void TableInfoViewGUIBase::Unsubscribe() {
  if (!isSubsrcribed) return;
  // When the lobby is gone, its events are too, and just the flag is reset.
  if (tablesScreen) {
    tablesScreen->OnSetupChanged.Remove(changedToken);
    tablesScreen->OnSetupRemoved.Remove(removedToken);
  }
  isSubsrcribed = false;
}
