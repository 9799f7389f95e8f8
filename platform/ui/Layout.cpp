/*
 * Flattens the active subtree into a list of nodes, then walks that list once for each step of the
 * layout. Each node holds index ranges into shared arrays of items, controllers and listeners, so
 * component types are looked up once per pass. Walking the list backwards gives children before
 * parents, and forwards gives parents before children. The arrays hold raw pointers valid for one
 * pass, so Run gathers them afresh.
 */
#include "ui/Layout.h"

#include "engine/Component.h"
#include "ui/LayoutController.h"
#include "ui/LayoutItem.h"
#include "ui/RectSizeListener.h"

namespace ui {

void Layout::Pass::Gather(engine::GameObject& object) {
  if (!object.IsAlive() || !object.activeInHierarchy()) return;
  Node node{&object, 0, 0, 0, 0, 0, 0};
  node.itemsBegin = static_cast<unsigned>(items_.size());
  node.controllersBegin = static_cast<unsigned>(controllers_.size());
  node.listenersBegin = static_cast<unsigned>(listeners_.size());
  std::size_t selfControllers = controllers_.size();
  for (const auto& component : object.components()) {
    engine::Component* c = component.get();
    if (!c->IsAlive() || !c->enabled()) continue;
    if (auto* item = dynamic_cast<LayoutItem*>(c)) items_.push_back(item);
    if (auto* controller = dynamic_cast<LayoutController*>(c)) {
      // Self controllers go in front of the object's other controllers.
      if (controller->controlsSelf()) {
        // The insertion point is never before this node's controllersBegin, so ranges of earlier
        // nodes stay valid. Self controllers keep their component order.
        controllers_.insert(controllers_.begin() + static_cast<std::ptrdiff_t>(selfControllers), controller);
        ++selfControllers;
      } else {
        controllers_.push_back(controller);
      }
    }
    if (auto* listener = dynamic_cast<RectSizeListener*>(c)) listeners_.push_back(listener);
  }
  node.itemsEnd = static_cast<unsigned>(items_.size());
  node.controllersEnd = static_cast<unsigned>(controllers_.size());
  node.listenersEnd = static_cast<unsigned>(listeners_.size());
  // Stored before the children are gathered, which keeps the list in pre-order and each object's
  // ranges unbroken.
  nodes_.push_back(node);
  for (std::size_t i = 0; i < object.childCount(); ++i) Gather(object.child(i));
}

void Layout::Pass::Run(engine::GameObject& root) {
  // Clearing a vector keeps its capacity, which a reused Pass relies on to avoid allocating.
  nodes_.clear();
  items_.clear();
  controllers_.clear();
  listeners_.clear();
  Gather(root);
  // Reverse pre-order visits every child before its parent.
  for (auto node = nodes_.rbegin(); node != nodes_.rend(); ++node) {
    for (unsigned i = node->itemsBegin; i < node->itemsEnd; ++i) items_[i]->CalculateLayoutInputHorizontal();
  }
  for (const Node& node : nodes_) {
    for (unsigned i = node.controllersBegin; i < node.controllersEnd; ++i) controllers_[i]->SetLayoutHorizontal();
  }
  // Widths are set by now, so an item can base its height on its width.
  for (auto node = nodes_.rbegin(); node != nodes_.rend(); ++node) {
    for (unsigned i = node->itemsBegin; i < node->itemsEnd; ++i) items_[i]->CalculateLayoutInputVertical();
  }
  for (const Node& node : nodes_) {
    for (unsigned i = node.controllersBegin; i < node.controllersEnd; ++i) controllers_[i]->SetLayoutVertical();
  }
  for (const Node& node : nodes_) {
    for (unsigned i = node.listenersBegin; i < node.listenersEnd; ++i) {
      // A listener's callback may destroy things; skip objects that died meanwhile.
      if (node.object->IsAlive()) NotifySizeListener(*listeners_[i], node.object->transform().size());
    }
  }
}

void Layout::NotifySizeListener(RectSizeListener& listener, engine::Vector2 size) {
  // The first notification goes out whatever the size; later ones need a change. The size is
  // recorded before the callback, so a nested pass does not report it again.
  if (listener.sizeSeen_ && listener.lastSeenSize_ == size) return;
  listener.sizeSeen_ = true;
  listener.lastSeenSize_ = size;
  listener.OnRectSizeChanged();
}

void Layout::ForceRebuildImmediate(engine::RectTransform& root) {
  Pass pass;
  pass.Run(root.gameObject());
}

void Layout::SetSizeWithCurrentAnchors(engine::RectTransform& rect, Axis axis, float size) {
  engine::Vector2 current = rect.size();
  engine::Vector2 delta = rect.sizeDelta();
  // Adds the missing length to sizeDelta: with a sizeDelta of 20 and a size of 120, asking for 150
  // gives 20 + 150 - 120 = 50.
  SetAlong(delta, axis, Along(delta, axis) + size - Along(current, axis));
  rect.SetSizeDelta(delta);
}

}  // namespace ui
