#pragma once

#include <cstdint>
#include <string>

// Where the chips of a load run are once every table has closed: what the users started with
// must be exactly in their accounts, the tables' commission and any table money the backend
// still holds for them; and the commission the tables took is what the users paid.
struct ChipAudit {
  std::int64_t started = 0;
  std::int64_t accounts = 0;
  std::int64_t tableCommission = 0;
  std::int64_t userCommission = 0;
  // Table money still held in the backend (none once the tables have returned it).
  std::int64_t heldForTables = 0;
  std::string error;  // a read failed: nothing is known

  bool Exact() const { return error.empty() && started == accounts + tableCommission + heldForTables && tableCommission == userCommission; }
  std::string Describe() const;
};
