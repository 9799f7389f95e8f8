/*
 * Keeps the tabs in the order they were added and activates just the panel whose position equals
 * the current index. Button clicks and calls from code both go through ShowTab.
 */
#include "uikit/TabView.h"

namespace uikit {

int TabView::AddTab(std::string name, engine::GameObject* panel, ui::Button* button) {
  int index = static_cast<int>(tabs_.size());
  Tab tab{std::move(name), panel, std::make_unique<ButtonBinding>()};
  // The handler holds the index rather than a pointer to the tab, because push_back can move the
  // tabs.
  tab.button->Bind(button, [this, index] { ShowTab(index); });
  tabs_.push_back(std::move(tab));
  ApplyPanels();
  return index;
}

const std::string& TabView::tabName(int index) const {
  static const std::string none;
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return none;
  return tabs_[static_cast<std::size_t>(index)].name;
}

void TabView::ShowTab(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  bool changed = index != currentTab_;
  currentTab_ = index;
  ApplyPanels();
  // Raised after the panels are switched, so handlers see the new tab already open.
  if (changed) onTabChanged.Raise(currentTab_);
}

void TabView::ApplyPanels() {
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    if (engine::GameObject* panel = tabs_[i].panel.get()) panel->SetActive(static_cast<int>(i) == currentTab_);
  }
}

void TabView::OnDestroy() {
  for (Tab& tab : tabs_) tab.button->Release();
}

}  // namespace uikit
