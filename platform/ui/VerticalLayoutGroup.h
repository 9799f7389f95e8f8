#pragma once

#include "ui/LinearLayoutGroup.h"

namespace ui {

// A column: the first child at the top (the last one with reverse arrangement).
class VerticalLayoutGroup : public LinearLayoutGroup {
 public:
  VerticalLayoutGroup() : LinearLayoutGroup(true) {}
};

}  // namespace ui
