/*
 * Turns a table's termination time into countdown text. The record is looked up by id at each
 * refresh, so a changed or removed table shows without another Init.
 */
#include "FirebaseClient/TableTimer.h"

#include <cstdio>

#include "FirebaseClient/TablesScreen.h"
#include "engine/Time.h"

void TableTimer::Init(TablesScreen* screen, std::string id) {
  tablesScreen = screen;
  tableId = std::move(id);
  Refresh();
}

std::string TableTimer::CountdownText(const BaseTableSetup* record, std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  if (record == nullptr || (record->Status != TableStatus::Initiating && record->Status != TableStatus::Active)) return "N/A";
  const auto span = record->TerminationTime - now;
  if (span > duration<double, std::ratio<86400>>(1000.0)) return "Вічний";
  // With 93784.9 s left this gives 93784, printed as 26:03:04; a time already past becomes 0, so
  // no field is negative.
  const auto seconds = span <= decltype(span)::zero() ? 0LL : static_cast<long long>(duration_cast<std::chrono::seconds>(span).count());
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

void TableTimer::Refresh() {
  if (!tablesScreen || !timerText) return;
  const std::string text = CountdownText(tablesScreen->FindTable(tableId), engine::Time::UtcNow());
  if (text != timerText->text()) timerText->SetText(text);
}
