#pragma once

#include <vector>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "ui/Axis.h"

namespace ui {

class LayoutController;
class LayoutItem;
class RectSizeListener;

// The layout pass over a subtree of active objects: every item's horizontal inputs (children
// before parents), every controller's horizontal step (parents before children; on one object
// self controllers first), then the same for the vertical axis; last, the size listeners whose
// rectangle changed size are told. The canvas runs it once a frame; ForceRebuildImmediate runs
// it at once for one subtree.
class Layout {
 public:
  static void ForceRebuildImmediate(engine::RectTransform& root);

  // Sets the rectangle's size along one axis, keeping its anchors (sizeDelta absorbs it).
  static void SetSizeWithCurrentAnchors(engine::RectTransform& rect, Axis axis, float size);

  // The reusable state of one pass; a canvas keeps one so that frames do not allocate.
  class Pass {
   public:
    void Run(engine::GameObject& root);

   private:
    struct Node {
      engine::GameObject* object;
      unsigned itemsBegin, itemsEnd, controllersBegin, controllersEnd, listenersBegin, listenersEnd;
    };
    void Gather(engine::GameObject& object);

    std::vector<Node> nodes_;
    std::vector<LayoutItem*> items_;
    std::vector<LayoutController*> controllers_;
    std::vector<RectSizeListener*> listeners_;
  };

 private:
  static void NotifySizeListener(RectSizeListener& listener, engine::Vector2 size);
};

}  // namespace ui
