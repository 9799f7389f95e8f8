/*
 * Routes input in two steps: HitTest finds the topmost graphic, then HandlerFor climbs from its
 * object to the nearest component that accepts the wanted kind of input. PointerDown picks the
 * press and drag handlers, and later moves and the release go to them wherever the pointer is by
 * then. They are held as Refs and looked up again before each call, because a callback may destroy
 * them. Focus is kept apart from the press, so it outlasts the release.
 */
#include "ui/InputRouter.h"

#include "ui/Graphic.h"
#include "ui/RectMask.h"

namespace ui {

namespace {

// Searches depth first, last child first and children before the object itself, so the first match
// is the one on top. Without a RectMask the object's own rectangle is not a condition for its
// children, which may be hit outside it.
engine::GameObject* HitIn(engine::GameObject& object, engine::Vector2 point) {
  if (!object.IsAlive() || !object.activeInHierarchy()) return nullptr;
  if (object.GetComponent<RectMask>() != nullptr && !object.transform().worldRect().Contains(point)) return nullptr;
  for (std::size_t i = object.childCount(); i > 0; --i) {
    if (engine::GameObject* hit = HitIn(object.child(i - 1), point)) return hit;
  }
  for (const auto& component : object.components()) {
    auto* graphic = dynamic_cast<Graphic*>(component.get());
    if (graphic == nullptr || !graphic->IsAlive() || !graphic->enabled() || !graphic->raycastTarget()) continue;
    if (object.transform().worldRect().Contains(point)) return &object;
  }
  return nullptr;
}

// Lists fields in pre-order. Read-only ones are left out of Tab movement, though a press can still
// focus them.
void CollectFields(engine::GameObject& object, std::vector<InputField*>& fields) {
  if (!object.IsAlive() || !object.activeInHierarchy()) return;
  if (auto* field = object.GetComponent<InputField>(); field != nullptr && field->IsInteractable() && !field->readOnly()) {
    fields.push_back(field);
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) CollectFields(object.child(i), fields);
}

}  // namespace

InputRouter::Hit InputRouter::HitTest(engine::Vector2 screen) const {
  for (auto canvas = canvases_.rbegin(); canvas != canvases_.rend(); ++canvas) {
    Canvas* c = *canvas;
    if (c == nullptr || !c->IsAlive() || !c->isActiveAndEnabled()) continue;
    engine::Vector2 point = c->ScreenToCanvas(screen);
    if (engine::GameObject* hit = HitIn(c->gameObject(), point)) return Hit{hit, c, point};
  }
  return Hit{};
}

// Lets a press on a button's label reach the button. An object whose handlers do not accept the
// capability is passed over, so a wheel turn over a button can reach a scroll view around it. A
// null object gives nullptr.
engine::Component* InputRouter::HandlerFor(engine::GameObject* object, Capability capability) {
  for (engine::GameObject* current = object; current != nullptr; current = current->parent()) {
    for (const auto& component : current->components()) {
      auto* handler = dynamic_cast<PointerHandler*>(component.get());
      if (handler == nullptr || !component->IsAlive() || !component->enabled()) continue;
      bool accepts = capability == Capability::Press  ? handler->acceptsPress()
                     : capability == Capability::Drag ? handler->acceptsDrag()
                                                      : handler->acceptsScroll();
      if (accepts) return component.get();
    }
  }
  return nullptr;
}

PointerHandler* InputRouter::AsHandler(const engine::Ref<engine::Component>& component) {
  return dynamic_cast<PointerHandler*>(component.get());
}

PointerEvent InputRouter::EventAt(engine::Vector2 screen, const Canvas* canvas) const {
  PointerEvent event;
  event.position = canvas != nullptr ? canvas->ScreenToCanvas(screen) : screen;
  event.pressPosition = pressCanvasPosition_;
  // Measured from the last recorded position, so callers update lastCanvasPosition_ after building
  // the event.
  event.delta = event.position - lastCanvasPosition_;
  event.pointerId = pointerId_;
  return event;
}

void InputRouter::PointerDown(engine::Vector2 screen, int pointerId) {
  // A second pointer is ignored until the first one is released.
  if (pointerDown_) return;
  Hit hit = HitTest(screen);
  pointerDown_ = true;
  pointerId_ = pointerId;
  dragging_ = false;
  pressScreen_ = screen;
  pressCanvas_ = hit.canvas;
  pressCanvasPosition_ = hit.position;
  lastCanvasPosition_ = hit.position;
  // The two may differ: for a button in a scroll view, the press can go to the button and the drag
  // to the view.
  press_ = HandlerFor(hit.object, Capability::Press);
  drag_ = HandlerFor(hit.object, Capability::Drag);

  // Focus moves first, so the old field's onEndEdit is raised before the pressed widget hears of
  // the press. A press on anything but a field passes nullptr and clears the focus.
  Focus(dynamic_cast<InputField*>(press_.get()));
  if (PointerHandler* handler = AsHandler(press_)) handler->OnPointerDown(EventAt(screen, hit.canvas));
}

void InputRouter::UpdateHover(engine::Vector2 screen) {
  Hit hit = HitTest(screen);
  engine::Component* now = HandlerFor(hit.object, Capability::Press);
  if (hover_.get() == now) return;
  PointerEvent event = EventAt(screen, hit.canvas);
  if (PointerHandler* left = AsHandler(hover_)) left->OnPointerExit(event);
  // Changed between the two calls: hovered() still gives the old handler during OnPointerExit and
  // the new one during OnPointerEnter.
  hover_ = now;
  if (PointerHandler* entered = AsHandler(hover_)) entered->OnPointerEnter(event);
}

// Press and drag state stay as they are, so a drag can go on after the pointer leaves.
void InputRouter::PointerLeave() {
  if (PointerHandler* left = AsHandler(hover_)) left->OnPointerExit(PointerEvent{});
  hover_.Reset();
}

void InputRouter::PointerMove(engine::Vector2 screen, int pointerId) {
  if (!pointerDown_ || pointerId == pointerId_) UpdateHover(screen);
  if (!pointerDown_ || pointerId != pointerId_) return;
  Canvas* canvas = pressCanvas_.get();
  PointerEvent event = EventAt(screen, canvas);
  // The distance is in screen pixels from the press point, so a canvas's scale does not affect it.
  // With the default threshold of 8, moves of 5 and then 4 pixels in one direction start the drag
  // at 9.
  if (!dragging_ && drag_ && engine::Vector2::Distance(screen, pressScreen_) >= dragThreshold_) {
    dragging_ = true;
    // The drag takes the whole way from the press, so content follows the pointer exactly.
    event.delta = event.position - pressCanvasPosition_;
    // A drag taken by another component (a scroll view over a button) cancels the press.
    if (press_ && press_ != drag_) {
      // The pressed widget gets its OnPointerUp but no click, since PointerUp will find press_
      // empty.
      if (PointerHandler* pressed = AsHandler(press_)) pressed->OnPointerUp(event);
      press_.Reset();
    }
    if (PointerHandler* handler = AsHandler(drag_)) handler->OnBeginDrag(event);
  }
  if (dragging_) {
    // The move that starts a drag sends both OnBeginDrag and OnDrag, with the same event.
    if (PointerHandler* handler = AsHandler(drag_)) handler->OnDrag(event);
  }
  lastCanvasPosition_ = event.position;
}

void InputRouter::PointerUp(engine::Vector2 screen, int pointerId) {
  if (!pointerDown_ || pointerId != pointerId_) return;
  PointerEvent event = EventAt(screen, pressCanvas_.get());
  pointerDown_ = false;
  engine::Ref<engine::Component> pressed = press_;
  press_.Reset();
  if (PointerHandler* handler = AsHandler(pressed)) {
    handler->OnPointerUp(event);
    Hit hit = HitTest(screen);
    // Hit again after OnPointerUp, which may have changed the scene. A click needs the release to
    // resolve to the pressed handler, not to the same graphic. The null check matters because a
    // destroyed handler would otherwise equal the nullptr found over an empty spot.
    if (pressed.get() != nullptr && HandlerFor(hit.object, Capability::Press) == pressed.get()) {
      if (PointerHandler* still = AsHandler(pressed)) still->OnPointerClick(event);
    }
  }
  if (dragging_) {
    dragging_ = false;
    // When one component takes both press and drag, this follows its OnPointerUp and any click.
    if (PointerHandler* handler = AsHandler(drag_)) handler->OnEndDrag(event);
  }
  drag_.Reset();
}

void InputRouter::Scroll(engine::Vector2 screen, engine::Vector2 notches) {
  Hit hit = HitTest(screen);
  engine::Ref<engine::Component> target = HandlerFor(hit.object, Capability::Scroll);
  if (PointerHandler* handler = AsHandler(target)) {
    // Filled in here because EventAt would bring in the press position and a delta from the last
    // press or move.
    PointerEvent event;
    event.position = hit.position;
    event.pressPosition = hit.position;
    event.scrollDelta = notches;
    handler->OnScroll(event);
  }
}

InputField* InputRouter::focusedField() const {
  InputField* field = focused_.get();
  // A field can drop its focus itself, on Submit, Cancel or disabling, so the stored reference
  // alone is not enough.
  return field != nullptr && field->isFocused() ? field : nullptr;
}

void InputRouter::Focus(InputField* field) {
  InputField* current = focusedField();
  if (current == field) return;
  if (current != nullptr) current->Deselect();
  focused_ = field;
  // The old field has already lost the focus, so if the new one refuses it, nobody has it.
  if (field != nullptr && !field->Select()) focused_.Reset();
}

std::vector<InputField*> InputRouter::EditableFields() const {
  std::vector<InputField*> fields;
  for (Canvas* canvas : canvases_) {
    if (canvas != nullptr && canvas->IsAlive() && canvas->isActiveAndEnabled()) CollectFields(canvas->gameObject(), fields);
  }
  return fields;
}

void InputRouter::FocusNext(bool backwards) {
  const std::vector<InputField*> fields = EditableFields();
  if (fields.empty()) return;
  const auto count = static_cast<long>(fields.size());
  long at = -1;
  for (long i = 0; i < count; ++i) {
    if (fields[static_cast<std::size_t>(i)] == focusedField()) at = i;
  }
  // C++ keeps the sign in %, hence the added count: going back from 0 among 3 fields gives -1,
  // then 2. A focused field missing from the list, such as a read-only one, counts as none.
  long next = at < 0 ? (backwards ? count - 1 : 0) : ((at + (backwards ? -1 : 1)) % count + count) % count;
  Focus(fields[static_cast<std::size_t>(next)]);
}

void InputRouter::TextInput(std::string_view text) {
  if (InputField* field = focusedField()) field->ProcessText(text);
}

void InputRouter::Key(EditKey key) {
  if (key == EditKey::Next || key == EditKey::Previous) return FocusNext(key == EditKey::Previous);
  if (InputField* field = focusedField()) field->ProcessKey(key);
}

}  // namespace ui
