#pragma once

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "ui/Layout.h"
#include "ui/TextMeasurer.h"

namespace engine {
class Runtime;
}

namespace ui {

// The root of a UI tree, on a root object of a scene. Its rectangle is the drawing area in
// canvas units, origin at the bottom left, y up; it is sized so that the reference resolution
// maps onto the screen: the scale factor blends the width and height ratios (geometrically,
// by matchWidthOrHeight: 0 follows the width, 1 the height). Until a screen is set the
// screen is the reference resolution (scale 1).
//
// Each frame (LateUpdate) it runs the layout pass over its tree; renderers call UpdateLayout
// again right before drawing so that changes made late in the frame are drawn.
class Canvas : public engine::Component {
 public:
  Canvas();

  engine::Vector2 referenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(engine::Vector2 resolution);
  float matchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float match);
  // Canvases are drawn in ascending order (later ones over earlier ones).
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }

  // The screen (window or image) in pixels; sizes the canvas rectangle.
  void SetScreenSize(engine::Vector2 pixels);
  engine::Vector2 screenSize() const { return screenSize_; }
  // Screen pixels per canvas unit.
  float scaleFactor() const { return scaleFactor_; }
  // Screen pixels (origin top left, y down) to canvas units (origin bottom left, y up), and back.
  engine::Vector2 ScreenToCanvas(engine::Vector2 screen) const;
  engine::Vector2 CanvasToScreen(engine::Vector2 canvas) const;

  // The layout pass over the whole tree (see Layout).
  void UpdateLayout();

  // How labels under this canvas measure text; the approximate measurer unless replaced.
  const TextMeasurer& textMeasurer() const;
  void SetTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) { measurer_ = std::move(measurer); }

  // The nearest canvas at or above the object, or nullptr.
  static Canvas* Of(const engine::GameObject& object);
  // The live canvases on root objects of the open scenes (objects kept across loads
  // included), in drawing order: by sorting order, then scene order.
  static std::vector<Canvas*> AllIn(engine::Runtime& runtime);

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  void ApplyScreen();

  engine::Vector2 referenceResolution_{1920, 1080};
  float match_ = 0.5f;
  int sortingOrder_ = 0;
  engine::Vector2 screenSize_{1920, 1080};
  bool screenSet_ = false;
  float scaleFactor_ = 1;
  std::shared_ptr<const TextMeasurer> measurer_;
  Layout::Pass layoutPass_;
};

}  // namespace ui
