/*
 * Sizes the canvas rectangle from the screen, converts points between screen and canvas, and runs
 * the layout pass over the tree. The setters that affect the scale ignore unusable input, store
 * the rest and go through ApplyScreen, which recomputes the scale factor and the rectangle
 * together. The conversions read that same factor and screen size, so they match the last screen
 * applied.
 */
#include "ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "ui/ApproximateTextMeasurer.h"

namespace ui {

Canvas::Canvas() = default;

void Canvas::Awake() { ApplyScreen(); }

void Canvas::LateUpdate() { UpdateLayout(); }

void Canvas::SetReferenceResolution(engine::Vector2 resolution) {
  if (resolution.x <= 0 || resolution.y <= 0) return;
  referenceResolution_ = resolution;
  ApplyScreen();
}

void Canvas::SetMatchWidthOrHeight(float match) {
  // std::clamp passes NaN through, and it would spread to the scale factor and the rectangle's
  // size.
  if (std::isnan(match)) return;
  match_ = std::clamp(match, 0.0f, 1.0f);
  ApplyScreen();
}

void Canvas::SetScreenSize(engine::Vector2 pixels) {
  if (pixels.x <= 0 || pixels.y <= 0) return;
  screenSize_ = pixels;
  screenSet_ = true;
  ApplyScreen();
}

void Canvas::ApplyScreen() {
  // Until a screen is set the screen follows the reference resolution, so both ratios are 1 and
  // the scale stays 1.
  engine::Vector2 screen = screenSet_ ? screenSize_ : referenceResolution_;
  screenSize_ = screen;
  float logWidth = std::log2(screen.x / referenceResolution_.x);
  float logHeight = std::log2(screen.y / referenceResolution_.y);
  // Blending logarithms lets opposite ratios cancel: twice the reference width at half its height
  // gives 1 and -1, which a match of 0.5 blends to 0, a scale of 1; a plain average of the ratios
  // would give 1.25.
  scaleFactor_ = std::exp2(logWidth + (logHeight - logWidth) * match_);
  engine::RectTransform& rect = transform();
  rect.SetPivot({0, 0});
  rect.SetAnchors({0, 0}, {0, 0});
  rect.SetAnchoredPosition({0, 0});
  rect.SetSizeDelta({screen.x / scaleFactor_, screen.y / scaleFactor_});
}

engine::Vector2 Canvas::ScreenToCanvas(engine::Vector2 screen) const {
  engine::Rect area = transform().worldRect();
  // The y axis flips here: on a screen 1080 pixels high at scale 2, screen y 0 lands 540 units
  // above the canvas's bottom edge.
  return {area.x + screen.x / scaleFactor_, area.y + (screenSize_.y - screen.y) / scaleFactor_};
}

engine::Vector2 Canvas::CanvasToScreen(engine::Vector2 canvas) const {
  engine::Rect area = transform().worldRect();
  return {(canvas.x - area.x) * scaleFactor_, screenSize_.y - (canvas.y - area.y) * scaleFactor_};
}

void Canvas::UpdateLayout() {
  if (!IsAlive() || !gameObject().activeInHierarchy()) return;
  layoutPass_.Run(gameObject());
}

const TextMeasurer& Canvas::textMeasurer() const {
  return measurer_ ? *measurer_ : static_cast<const TextMeasurer&>(ApproximateTextMeasurer::Shared());
}

Canvas* Canvas::Of(const engine::GameObject& object) {
  for (const engine::GameObject* current = &object; current != nullptr; current = current->parent()) {
    if (auto* canvas = current->GetComponent<Canvas>()) return canvas;
  }
  return nullptr;
}

std::vector<Canvas*> Canvas::AllIn(engine::Runtime& runtime) {
  std::vector<engine::Scene*> scenes = runtime.scenes().openScenes();
  if (engine::Scene* kept = runtime.scenes().GetSceneByName(engine::SceneManager::kKeptSceneName)) scenes.push_back(kept);
  std::vector<Canvas*> canvases;
  for (engine::Scene* scene : scenes) {
    for (engine::GameObject* root : scene->rootObjects()) {
      if (!root->IsAlive()) continue;
      if (auto* canvas = root->GetComponent<Canvas>()) canvases.push_back(canvas);
    }
  }
  // The sort must be stable so that canvases with equal sorting order keep scene order, with those
  // of the kept scene last.
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
  return canvases;
}

}  // namespace ui
