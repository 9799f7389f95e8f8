#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Sprite.h"
#include "uikit/ButtonBinding.h"

namespace uikit {

// A selector of sprite options, one shown at a time in its image, stepped through with
// previous and next buttons. onIndexChanged is raised when a step changes the index; setting
// the index from code does not raise it. With no options the index is -1.
class SpriteSelector : public engine::Component {
 public:
  engine::Event<int> onIndexChanged;

  void ClearItems();
  void AddItem(ui::Sprite* sprite);
  std::size_t itemCount() const { return items_.size(); }
  // The option's sprite, or nullptr for an index outside the options or an unloaded sprite.
  ui::Sprite* item(int index) const;

  int index() const { return index_; }
  // Kept within the options (nothing with no options).
  void SetIndex(int index);
  void Next();
  void Previous();
  // Stepping past either end wraps around.
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }

  void SetImage(ui::Image* image);
  void SetPreviousButton(ui::Button* button);
  void SetNextButton(ui::Button* button);

 protected:
  void OnDestroy() override;

 private:
  void Step(int by);
  void UpdateUI();

  std::vector<engine::Ref<ui::Sprite>> items_;
  int index_ = -1;
  bool loop_ = true;
  engine::Ref<ui::Image> image_;
  ButtonBinding previousButton_;
  ButtonBinding nextButton_;
};

}  // namespace uikit
