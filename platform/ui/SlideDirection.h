#pragma once

namespace ui {

// Which way a slider's or scrollbar's value grows.
enum class SlideDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

inline bool IsVertical(SlideDirection direction) {
  return direction == SlideDirection::BottomToTop || direction == SlideDirection::TopToBottom;
}
inline bool IsReversed(SlideDirection direction) {
  return direction == SlideDirection::RightToLeft || direction == SlideDirection::TopToBottom;
}

}  // namespace ui
