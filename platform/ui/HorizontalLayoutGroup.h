#pragma once

#include "ui/LinearLayoutGroup.h"

namespace ui {

// A row: the first child at the left (the last one with reverse arrangement).
class HorizontalLayoutGroup : public LinearLayoutGroup {
 public:
  HorizontalLayoutGroup() : LinearLayoutGroup(false) {}
};

}  // namespace ui
