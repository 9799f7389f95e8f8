#pragma once

#include "engine/Drivers.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace uitest {

// A runtime with one 800 x 600 canvas at scale 1 (screen pixels equal canvas units, y flipped).
struct UiFixture {
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime};
  engine::GameObject& root = runtime.scenes().activeScene().CreateRoot("Canvas");
  ui::Canvas& canvas = MakeCanvas(root);

  static ui::Canvas& MakeCanvas(engine::GameObject& object) {
    auto& canvas = object.AddComponent<ui::Canvas>();
    canvas.SetReferenceResolution({800, 600});
    canvas.SetScreenSize({800, 600});
    return canvas;
  }

  // A child centred at `position` (from the parent's centre) with a fixed size.
  static engine::GameObject& Place(engine::GameObject& parent, const char* name, engine::Vector2 position, engine::Vector2 size) {
    engine::GameObject& object = parent.CreateChild(name);
    object.transform().SetAnchoredPosition(position);
    object.transform().SetSizeDelta(size);
    return object;
  }

  // Screen pixels of a canvas point.
  engine::Vector2 Screen(engine::Vector2 canvasPoint) const { return canvas.CanvasToScreen(canvasPoint); }
  engine::Vector2 CenterOf(const engine::GameObject& object) const { return Screen(object.transform().worldRect().center()); }
};

}  // namespace uitest
