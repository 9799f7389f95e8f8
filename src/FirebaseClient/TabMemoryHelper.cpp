#include "FirebaseClient/TabMemoryHelper.h"

void TabMemoryHelper::Awake() {
  if (!tabView) return;
  tabView->ShowTab(lastTab);
  // Remembered as it is chosen, so the order in which the scene's objects go does not matter.
  tabChangedToken = tabView->onTabChanged.Add([](int tab) { lastTab = tab; });
}

void TabMemoryHelper::OnDestroy() {
  if (!tabView) return;
  lastTab = tabView->currentTab();
  tabView->onTabChanged.Remove(tabChangedToken);
}
