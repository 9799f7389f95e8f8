/*
 * Releases the old subscription before adding a new one, and clears the binding so a repeated
 * release does nothing.
 */
#include "uikit/ButtonBinding.h"

namespace uikit {

void ButtonBinding::Bind(ui::Button* button, engine::Event<>::Handler handler) {
  Release();
  button_ = button;
  if (button != nullptr) token_ = button->onClick.Add(std::move(handler));
}

void ButtonBinding::Release() {
  if (ui::Button* old = button_.get()) old->onClick.Remove(token_);
  button_.Reset();
  token_ = 0;
}

}  // namespace uikit
