#pragma once

#include <set>

#include "engine/Component.h"

namespace tabletest {
class TestTableController;
}

// Stands in for the buy-in window while the test game has none: on the table object of the
// end-to-end server it approves every newly seated player with a fixed buy-in, once per seat
// taking.
class AutoApprover : public engine::Component {
 public:
  explicit AutoApprover(int amount) : amount_(amount) {}

 protected:
  void Update() override;

 private:
  int amount_;
  std::set<const void*> approving_;
};
