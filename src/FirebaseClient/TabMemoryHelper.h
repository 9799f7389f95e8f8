#pragma once

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "uikit/TabView.h"

// Keeps the tab chosen in a tab view for the next time its screen is loaded in this process.
class TabMemoryHelper : public engine::Component {
 public:
  // The tab last chosen in any remembered tab view; 0 at process start.
  static inline int lastTab = 0;

  engine::Ref<uikit::TabView> tabView;

 protected:
  // Opens lastTab, and from then on remembers every tab chosen.
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::EventToken tabChangedToken = 0;
};
