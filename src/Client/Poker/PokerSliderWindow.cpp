/*
 * Shared steps for slider windows: opening with a usable or locked slider, closing, reading the
 * amount and filling labels. It keeps no state of its own, working on the widgets passed in, and
 * skips those that are unset.
 */
#include "Client/Poker/PokerSliderWindow.h"

#include <algorithm>
#include <cmath>

#include "Client/Poker/ShrinkToFitText.h"

namespace {

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (object && object->activeSelf() != shown) object->SetActive(shown);
}

// The bounds go in before the value, so the start value is not held to the previous range.
void SetRange(ui::Slider& slider, int min, int max) {
  slider.SetMinValue(static_cast<float>(min));
  slider.SetMaxValue(static_cast<float>(max));
  slider.SetValue(static_cast<float>(min));
}

}  // namespace

void PokerSliderWindow::Open(const engine::Ref<uikit::ModalWindow>& window, const engine::Ref<ui::Slider>& slider, int min, int max,
                             const engine::Ref<engine::GameObject>& notice, const engine::Ref<ui::Button>& confirm) {
  if (slider) {
    // Undoes the lock an earlier OpenUnaffordable may have left on the slider; the confirm button
    // is re-enabled below likewise.
    slider->SetInteractable(true);
    SetRange(*slider, min, max);
  }
  SetShown(notice, false);
  if (confirm) confirm->SetInteractable(true);
  if (window) window->Show();
}

void PokerSliderWindow::OpenUnaffordable(const engine::Ref<uikit::ModalWindow>& window, const engine::Ref<ui::Slider>& slider,
                                         const engine::Ref<engine::GameObject>& notice, const engine::Ref<ui::Button>& confirm) {
  if (slider) {
    // An empty range at 0 makes Amount return 0 while the window is locked.
    SetRange(*slider, 0, 0);
    slider->SetInteractable(false);
  }
  SetShown(notice, true);
  if (confirm) confirm->SetInteractable(false);
  if (window) window->Show();
}

void PokerSliderWindow::Close(const engine::Ref<uikit::ModalWindow>& window) {
  if (window) window->Hide();
}

int PokerSliderWindow::Amount(const engine::Ref<ui::Slider>& slider) {
  if (!slider) return 0;
  // Drops the fraction, so 149.9 gives 149, and clamps before the cast, since converting an
  // out-of-range value to int is undefined.
  return static_cast<int>(std::clamp<double>(std::trunc(slider->value()), -2147483648.0, 2147483647.0));
}

void PokerSliderWindow::SetText(const engine::Ref<ui::Text>& label, const std::string& text) {
  if (!label) return;
  label->SetText(text);
  // Refitted after each change, because the new text may need a different size.
  ShrinkToFitText::FitIfPresent(*label);
}

void PokerSliderWindow::SetNumber(const engine::Ref<ui::Text>& label, long value) { SetText(label, std::to_string(value)); }

// Part seconds are dropped and a passed end gives 0; the inner clamp keeps the cast within long.
long PokerSliderWindow::SecondsLeft(double end, double now) { return std::max(0L, static_cast<long>(std::clamp(end - now, -1e9, 1e9))); }
