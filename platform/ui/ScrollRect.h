#pragma once

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/PointerHandler.h"
#include "ui/Scrollbar.h"

namespace ui {

// A scroll view: moves its content object inside the viewport (its own object unless set) by
// drags and the wheel, never past the content's edges. The normalized position is 0 when the
// content's bottom (left) edge meets the viewport's and 1 at its top (right) edge; on an axis
// where the content fits inside the viewport nothing moves and the position reads 0. Linked
// scrollbars follow the position (their size shows the visible share), and moving a scrollbar
// moves the content.
class ScrollRect : public engine::Component, public PointerHandler {
 public:
  engine::Event<engine::Vector2> onValueChanged;

  engine::GameObject* content() const { return content_.get(); }
  void SetContent(engine::GameObject* content) { content_ = content; }
  engine::GameObject* viewport() const;
  void SetViewport(engine::GameObject* viewport) { viewport_ = viewport; }
  bool horizontal() const { return horizontal_; }
  void SetHorizontal(bool enabled) { horizontal_ = enabled; }
  bool vertical() const { return vertical_; }
  void SetVertical(bool enabled) { vertical_ = enabled; }
  // Canvas units moved per wheel notch.
  float scrollSensitivity() const { return scrollSensitivity_; }
  void SetScrollSensitivity(float units) { scrollSensitivity_ = units; }

  Scrollbar* horizontalScrollbar() const { return horizontalScrollbar_.get(); }
  void SetHorizontalScrollbar(Scrollbar* scrollbar);
  Scrollbar* verticalScrollbar() const { return verticalScrollbar_.get(); }
  void SetVerticalScrollbar(Scrollbar* scrollbar);

  engine::Vector2 normalizedPosition() const;
  void SetNormalizedPosition(engine::Vector2 position);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float position);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float position);

  bool acceptsDrag() const override { return true; }
  bool acceptsScroll() const override { return true; }
  void OnDrag(const PointerEvent& event) override;
  void OnScroll(const PointerEvent& event) override;

 protected:
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  struct AxisState {
    float contentMin, viewMin, contentLength, viewLength, hidden;
  };
  AxisState StateOf(int axis) const;
  void SetAxisPosition(int axis, float position);
  // Moves the content by `delta` canvas units on the enabled axes, clamped to its edges.
  void MoveContent(engine::Vector2 delta);
  void ShiftContent(int axis, float worldDelta);
  void SyncScrollbars();
  void Link(engine::Ref<Scrollbar>& slot, engine::EventToken& token, Scrollbar* scrollbar, int axis);

  engine::Ref<engine::GameObject> content_;
  engine::Ref<engine::GameObject> viewport_;
  bool horizontal_ = false;
  bool vertical_ = true;
  float scrollSensitivity_ = 30;
  engine::Ref<Scrollbar> horizontalScrollbar_;
  engine::Ref<Scrollbar> verticalScrollbar_;
  engine::EventToken horizontalToken_ = 0;
  engine::EventToken verticalToken_ = 0;
  engine::Vector2 lastReported_{-1, -1};
};

}  // namespace ui
