#pragma once

#include "engine/Event.h"
#include "engine/Ref.h"
#include "ui/Button.h"

namespace uikit {

// A subscription to one button's click that a control keeps: rebinding or releasing removes
// the previous handler from the previous button.
class ButtonBinding {
 public:
  ButtonBinding() = default;
  ButtonBinding(const ButtonBinding&) = delete;
  ButtonBinding& operator=(const ButtonBinding&) = delete;
  ~ButtonBinding() { Release(); }

  void Bind(ui::Button* button, engine::Event<>::Handler handler);
  void Release();
  ui::Button* button() const { return button_.get(); }

 private:
  engine::Ref<ui::Button> button_;
  engine::EventToken token_ = 0;
};

}  // namespace uikit
