/*
 * Turns drags, wheel notches, scrollbar moves and position calls into shifts of the content's
 * anchored position. The position is derived from the world rectangles of content and viewport on
 * each read, so it follows layout changes by itself. Moves finish in SyncScrollbars, which updates
 * the linked bars and raises onValueChanged if the position differs from the last one reported.
 * The bars are written without notification, while their own changes come back through the handler
 * that Link registers, so the two directions don't feed each other.
 */
#include "ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

namespace ui {

engine::GameObject* ScrollRect::viewport() const { return viewport_ ? viewport_.get() : &gameObject(); }

ScrollRect::AxisState ScrollRect::StateOf(int axis) const {
  engine::GameObject* content = content_.get();
  // All zeros make the hidden length 0, which callers treat as nothing to scroll. It is negative
  // when the content is smaller than the viewport.
  if (content == nullptr) return {0, 0, 0, 0, 0};
  engine::Rect c = content->transform().worldRect();
  engine::Rect v = viewport()->transform().worldRect();
  if (axis == 0) return {c.x, v.x, c.width, v.width, c.width - v.width};
  return {c.y, v.y, c.height, v.height, c.height - v.height};
}

engine::Vector2 ScrollRect::normalizedPosition() const {
  engine::Vector2 position;
  for (int axis = 0; axis < 2; ++axis) {
    AxisState s = StateOf(axis);
    // With the viewport at 0 and 100 long, content 300 long starting at -50 hides 200, so the
    // position is 50 / 200 = 0.25.
    float value = s.hidden > 0 ? std::clamp((s.viewMin - s.contentMin) / s.hidden, 0.0f, 1.0f) : 0;
    (axis == 0 ? position.x : position.y) = value;
  }
  return position;
}

void ScrollRect::ShiftContent(int axis, float worldDelta) {
  engine::GameObject* content = content_.get();
  if (content == nullptr || worldDelta == 0) return;
  engine::GameObject* parent = content->parent();
  // The anchored position is in the parent's units: under a parent scaled by 2, a world shift of
  // 10 is a change of 5. A zero scale can't be divided by, so the content stays put.
  engine::Vector2 scale = parent != nullptr ? parent->transform().lossyScale() : engine::Vector2{1, 1};
  float factor = axis == 0 ? scale.x : scale.y;
  if (factor == 0) return;
  engine::Vector2 anchored = content->transform().anchoredPosition();
  (axis == 0 ? anchored.x : anchored.y) += worldDelta / factor;
  content->transform().SetAnchoredPosition(anchored);
}

// Ignores the horizontal and vertical switches, which limit only MoveContent, so a scrollbar or a
// caller can still move an axis that is closed to dragging.
void ScrollRect::SetAxisPosition(int axis, float position) {
  // std::clamp would let a NaN through and it would end up in the content's position.
  if (std::isnan(position)) return;
  AxisState s = StateOf(axis);
  if (s.hidden <= 0) return;
  // The inverse of normalizedPosition: viewport at 0, 200 hidden and position 0.25 put the
  // content's start at -50.
  float target = s.viewMin - std::clamp(position, 0.0f, 1.0f) * s.hidden;
  ShiftContent(axis, target - s.contentMin);
  SyncScrollbars();
}

// Each axis syncs separately, so changing both can raise onValueChanged twice, first with only x
// moved.
void ScrollRect::SetNormalizedPosition(engine::Vector2 position) {
  SetAxisPosition(0, position.x);
  SetAxisPosition(1, position.y);
}

void ScrollRect::SetVerticalNormalizedPosition(float position) { SetAxisPosition(1, position); }

void ScrollRect::SetHorizontalNormalizedPosition(float position) { SetAxisPosition(0, position); }

void ScrollRect::MoveContent(engine::Vector2 delta) {
  for (int axis = 0; axis < 2; ++axis) {
    if (!(axis == 0 ? horizontal_ : vertical_)) continue;
    AxisState s = StateOf(axis);
    if (s.hidden <= 0) continue;
    float wanted = s.contentMin + (axis == 0 ? delta.x : delta.y);
    // Content 300 long in a viewport from 0 to 100 may start anywhere from -200 (far end showing)
    // to 0 (near end showing).
    float clamped = std::clamp(wanted, s.viewMin - s.hidden, s.viewMin);
    ShiftContent(axis, clamped - s.contentMin);
  }
  SyncScrollbars();
}

void ScrollRect::OnDrag(const PointerEvent& event) { MoveContent(event.delta); }

void ScrollRect::OnScroll(const PointerEvent& event) {
  // The wheel turned away from the user shows what is above: the content moves down.
  engine::Vector2 delta{-event.scrollDelta.x * scrollSensitivity_, -event.scrollDelta.y * scrollSensitivity_};
  // A view that scrolls only sideways uses the vertical wheel, unless the wheel also reports
  // sideways movement.
  if (!vertical_ && horizontal_ && delta.x == 0) delta.x = delta.y;
  MoveContent(delta);
}

void ScrollRect::SyncScrollbars() {
  engine::Vector2 position = normalizedPosition();
  auto sync = [&](Scrollbar* scrollbar, int axis) {
    if (scrollbar == nullptr) return;
    AxisState s = StateOf(axis);
    scrollbar->SetSize(s.hidden > 0 ? s.viewLength / s.contentLength : 1);
    scrollbar->SetValueWithoutNotify(axis == 0 ? position.x : position.y);
  };
  sync(horizontalScrollbar_.get(), 0);
  sync(verticalScrollbar_.get(), 1);
  // The initial (-1, -1) can't equal a clamped position, so the first sync always reports. Storing
  // before raising keeps a handler that calls back into this view from being told of the same
  // position again.
  if (position != lastReported_) {
    lastReported_ = position;
    onValueChanged.Raise(position);
  }
}

void ScrollRect::LateUpdate() {
  // Keep the content inside its range after layout changes, and the scrollbars in step.
  MoveContent({0, 0});
}

void ScrollRect::Link(engine::Ref<Scrollbar>& slot, engine::EventToken& token, Scrollbar* scrollbar, int axis) {
  if (Scrollbar* old = slot.get()) old->onValueChanged.Remove(token);
  token = 0;
  slot = scrollbar;
  if (scrollbar != nullptr) {
    token = scrollbar->onValueChanged.Add([this, axis](float value) { SetAxisPosition(axis, value); });
  }
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* scrollbar) { Link(horizontalScrollbar_, horizontalToken_, scrollbar, 0); }

void ScrollRect::SetVerticalScrollbar(Scrollbar* scrollbar) { Link(verticalScrollbar_, verticalToken_, scrollbar, 1); }

// The registered handlers capture this object, so they must be removed before a scrollbar can
// outlive it.
void ScrollRect::OnDestroy() {
  Link(horizontalScrollbar_, horizontalToken_, nullptr, 0);
  Link(verticalScrollbar_, verticalToken_, nullptr, 1);
}

}  // namespace ui
