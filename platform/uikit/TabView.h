#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/Button.h"
#include "uikit/ButtonBinding.h"

namespace uikit {

// Tabs, each a panel and optionally a button that opens it; only the current tab's panel is
// active. onTabChanged is raised when the current tab changes.
class TabView : public engine::Component {
 public:
  engine::Event<int> onTabChanged;

  // Adds a tab and returns its index; the first tab added is the current one.
  int AddTab(std::string name, engine::GameObject* panel, ui::Button* button = nullptr);
  std::size_t tabCount() const { return tabs_.size(); }
  const std::string& tabName(int index) const;

  int currentTab() const { return currentTab_; }
  // Opens a tab; an index outside the tabs is ignored.
  void ShowTab(int index);

 protected:
  void OnDestroy() override;

 private:
  struct Tab {
    std::string name;
    engine::Ref<engine::GameObject> panel;
    std::unique_ptr<ButtonBinding> button;
  };
  void ApplyPanels();

  std::vector<Tab> tabs_;
  int currentTab_ = 0;
};

}  // namespace uikit
