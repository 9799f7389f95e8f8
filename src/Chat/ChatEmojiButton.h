#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Sprite.h"

// One button of the chat window's emoji row: shows its emoji and runs its action when tapped.
class ChatEmojiButton : public engine::Component {
 public:
  // Scene values.
  engine::Ref<ui::Image> image;
  engine::Ref<ui::Button> button;

  void Bind(ui::Sprite* emoji, std::function<void()> onClick);

 protected:
  void OnDestroy() override;

 private:
  engine::EventToken clickToken_ = 0;
};
