#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/Button.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "uikit/ModalWindow.h"

// What the three amount windows (buy-in, swara join, raise) share: a modal window with a slider
// over a range, a confirm button, a countdown label and, where a range can be impossible, a
// notice that says the account cannot cover the least amount.
class PokerSliderWindow {
 public:
  PokerSliderWindow() = delete;

  // Opens the window with the slider over [min, max] at min. An inverted range is taken the
  // slider's way (its bounds the other way round); the server refuses what is still out of range.
  static void Open(const engine::Ref<uikit::ModalWindow>& window, const engine::Ref<ui::Slider>& slider, int min, int max,
                   const engine::Ref<engine::GameObject>& notice = {}, const engine::Ref<ui::Button>& confirm = {});
  // Opens the window with nothing to choose, the notice shown and the confirm button disabled.
  static void OpenUnaffordable(const engine::Ref<uikit::ModalWindow>& window, const engine::Ref<ui::Slider>& slider,
                               const engine::Ref<engine::GameObject>& notice, const engine::Ref<ui::Button>& confirm);
  static void Close(const engine::Ref<uikit::ModalWindow>& window);
  // The chosen amount, truncated toward zero.
  static int Amount(const engine::Ref<ui::Slider>& slider);
  // Writes a whole number into a label (fitting it when the label carries a fitter).
  static void SetNumber(const engine::Ref<ui::Text>& label, long value);
  static void SetText(const engine::Ref<ui::Text>& label, const std::string& text);
  // Whole seconds left until `end`, truncated toward zero, never below 0.
  static long SecondsLeft(double end, double now);
};
