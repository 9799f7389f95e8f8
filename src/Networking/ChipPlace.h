#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "net/SyncField.h"

// A place that holds table chips, as TableChips moves them: a synchronized field that is the
// place itself (a player's balance, a bank every client sees), or a server record with the
// field that shows it to the clients, if any. A place is a view: it lives no longer than the
// statement that names it.
class ChipPlace {
 public:
  static ChipPlace Field(net::SyncField<int>& field) { return ChipPlace(&field, nullptr, nullptr); }
  static ChipPlace Record(int& record, net::SyncField<int>* shownBy = nullptr) { return ChipPlace(shownBy, &record, nullptr); }
  static ChipPlace Record(std::int64_t& record) { return ChipPlace(nullptr, nullptr, &record); }

  std::int64_t amount() const {
    if (wide_ != nullptr) return *wide_;
    if (record_ != nullptr) return *record_;
    return field_->value();
  }
  // Whether the place can hold `value` (an int place only what an int holds).
  bool Holds(std::int64_t value) const {
    return wide_ != nullptr || (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max());
  }

 private:
  friend class TableChips;

  ChipPlace(net::SyncField<int>* field, int* record, std::int64_t* wide) : field_(field), record_(record), wide_(wide) {}

  // Int places hold what an int holds: the ledger refuses a write past it (see Holds).
  void Set(std::int64_t value) const {
    if (wide_ != nullptr) {
      *wide_ = value;
      return;
    }
    const int narrow = static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (record_ != nullptr) *record_ = narrow;
    if (field_ != nullptr) *field_ = narrow;
  }

  net::SyncField<int>* field_;
  int* record_;
  std::int64_t* wide_;
};
