#pragma once

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "ui/Text.h"
#include "uikit/HeadedText.h"

namespace uikit {

// A short notice: showing activates its object and, with a positive display time, hides it
// again after that many seconds of scaled time (showing again restarts the wait).
class Notification : public engine::Component {
 public:
  const std::string& titleText() const { return texts_.title(); }
  void SetTitle(std::string_view title) { texts_.SetTitle(title); }
  const std::string& descriptionText() const { return texts_.description(); }
  void SetDescription(std::string_view description) { texts_.SetDescription(description); }
  void SetTitleLabel(ui::Text* label) { texts_.SetTitleLabel(label); }
  void SetDescriptionLabel(ui::Text* label) { texts_.SetDescriptionLabel(label); }

  // Seconds on screen; 0 or less keeps it until Hide.
  double displayTime() const { return displayTime_; }
  void SetDisplayTime(double seconds) { displayTime_ = seconds; }

  bool isOn() const;
  void Show();
  void Hide();

 private:
  engine::Routine HideLater(double seconds);

  HeadedText texts_;
  double displayTime_ = 2;
  engine::RoutineHandle hideRoutine_;
};

}  // namespace uikit
