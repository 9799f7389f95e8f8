/*
 * Keeps a list of sprites and a current index, and redraws the image after a change to either.
 * Button clicks go through Next and Previous into Step, the one path here that raises
 * onIndexChanged. The index is -1 exactly while the list is empty.
 */
#include "uikit/SpriteSelector.h"

#include <algorithm>

namespace uikit {

void SpriteSelector::ClearItems() {
  items_.clear();
  index_ = -1;
  UpdateUI();
}

void SpriteSelector::AddItem(ui::Sprite* sprite) {
  items_.emplace_back(sprite);
  if (index_ < 0) index_ = 0;
  UpdateUI();
}

ui::Sprite* SpriteSelector::item(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<std::size_t>(index)].get();
}

void SpriteSelector::SetIndex(int index) {
  if (items_.empty()) return;
  index_ = std::clamp(index, 0, static_cast<int>(items_.size()) - 1);
  UpdateUI();
}

void SpriteSelector::Step(int by) {
  const int count = static_cast<int>(items_.size());
  if (count == 0) return;
  int next = index_ + by;
  if (loop_) {
    // A remainder keeps the sign of its dividend: with 3 options, stepping back from 0 gives -1 %
    // 3 = -1, then (-1 + 3) % 3 = 2.
    next = ((next % count) + count) % count;
  } else {
    next = std::clamp(next, 0, count - 1);
  }
  // A lone option, or an end without looping, lands on the same index and raises nothing.
  if (next == index_) return;
  index_ = next;
  UpdateUI();
  onIndexChanged.Raise(index_);
}

void SpriteSelector::Next() { Step(1); }

void SpriteSelector::Previous() { Step(-1); }

void SpriteSelector::SetImage(ui::Image* image) {
  image_ = image;
  UpdateUI();
}

void SpriteSelector::SetPreviousButton(ui::Button* button) { previousButton_.Bind(button, [this] { Previous(); }); }

void SpriteSelector::SetNextButton(ui::Button* button) { nextButton_.Bind(button, [this] { Next(); }); }

void SpriteSelector::OnDestroy() {
  previousButton_.Release();
  nextButton_.Release();
}

void SpriteSelector::UpdateUI() {
  if (ui::Image* image = image_.get()) image->SetSprite(item(index_));
}

}  // namespace uikit
