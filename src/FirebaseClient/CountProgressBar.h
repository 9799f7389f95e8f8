#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Image.h"
#include "ui/Text.h"

// A filled bar with "value/maximum" beside it: a table's players against its seats.
class CountProgressBar : public engine::Component {
 public:
  engine::Ref<ui::Image> fillImage;
  engine::Ref<ui::Text> countText;

  // A maximum below 2 counts as 1; the value is kept within 0 and the maximum.
  void SetProgress(int value, int maxValue);
};
