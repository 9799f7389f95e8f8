/*
 * Advances the engine frame by frame and decides when components awake, start, update and are
 * freed. An added component joins every per-frame list; each pass then drops those that are dead
 * or need no further calls. Destroyed objects and components stay allocated in the buried lists
 * until the frame ends, so the raw pointers in the component lists can still be asked whether they
 * are alive.
 */
#include "engine/Runtime.h"

#include <algorithm>
#include <cstdlib>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace engine {

namespace {
Runtime* current = nullptr;
}

Runtime::Runtime() {
  if (current != nullptr) {
    Log::Error("A second engine runtime was created while one exists");
    std::abort();
  }
  current = this;
  scenes_ = std::make_unique<SceneManager>(*this);
}

Runtime::~Runtime() {
  shuttingDown_ = true;
  // The callbacks run here may bury more objects, so the freeing comes after. The current pointer
  // is cleared last, so that Runtime::Current() still works in callbacks and destructors.
  scenes_->DestroyAll();
  routines_.Sweep();
  FreeBuried();
  scenes_.reset();
  retiredScenes_.clear();
  current = nullptr;
}

Runtime& Runtime::Current() {
  if (current == nullptr) {
    Log::Error("No engine runtime exists");
    std::abort();
  }
  return *current;
}

bool Runtime::Exists() { return current != nullptr; }

void Runtime::OnComponentAdded(Component& component) {
  for (std::vector<Component*>* list : {&components_, &awaitingStart_, &updating_, &lateUpdating_}) list->push_back(&component);
  if (!creationBatches_.empty()) {
    // Batches nest, and the innermost open one takes the component.
    creationBatches_.back().push_back(&component);
    return;
  }
  component.RunAwake();
}

void Runtime::BeginCreation() { creationBatches_.emplace_back(); }

void Runtime::EndCreation() {
  // The batch is taken off the stack before any Awake runs. A component that an Awake adds
  // therefore goes to the enclosing batch, or awakes at once when there is none.
  std::vector<Component*> created = std::move(creationBatches_.back());
  creationBatches_.pop_back();
  for (Component* component : created) {
    // An earlier Awake may have destroyed this component.
    if (component->IsAlive()) component->RunAwake();
  }
}

void Runtime::Bury(std::unique_ptr<GameObject> object) { buriedObjects_.push_back(std::move(object)); }

void Runtime::Bury(std::unique_ptr<Component> component) { buriedComponents_.push_back(std::move(component)); }

void Runtime::RetireScene(std::unique_ptr<Scene> scene) { retiredScenes_.push_back(std::move(scene)); }

std::size_t Runtime::liveComponentCount() const {
  return static_cast<std::size_t>(std::count_if(components_.begin(), components_.end(), [](const Component* c) { return c->IsAlive(); }));
}

void Runtime::RunFrame(double unscaledDeltaSeconds) {
  clock_.BeginFrame(unscaledDeltaSeconds);
  keyboard_.BeginFrame();
  scenes_->ProcessPending();
  mainThreadQueue_->Drain();

  RunPass(awaitingStart_, [](Component& component) {
    // Returning true keeps a component waiting, so one that is inactive now gets its Start in the
    // first frame that finds it active.
    if (!component.awoken_ || !component.isActiveAndEnabled()) return true;
    component.started_ = true;
    component.Start();
    return false;
  });
  RunPass(updating_, [](Component& component) {
    if (component.started_ && component.isActiveAndEnabled()) component.Update();
    // Read after the call, so a change that Update makes to the flag counts at once.
    return component.usesUpdate_;
  });
  routines_.ResumeDue();
  RunPass(lateUpdating_, [](Component& component) {
    if (component.started_ && component.isActiveAndEnabled()) component.LateUpdate();
    return component.usesLateUpdate_;
  });

  routines_.Sweep();
  FreeBuried();
}

template <class Step>
void Runtime::RunPass(std::vector<Component*>& list, Step step) {
  // Components added during this pass's callbacks wait for the next frame.
  const std::size_t count = list.size();
  // Survivors are packed to the front in place. With five components of which two drop out and one
  // added meanwhile, kept ends at 3, entries 3 and 4 are erased and the new one moves from index 5
  // to 3.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Indexed access, because a step may add components and reallocate the list.
    Component* component = list[i];
    if (component->IsAlive() && step(*component)) list[kept++] = component;
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.begin() + static_cast<std::ptrdiff_t>(count));
}

void Runtime::FreeBuried() {
  if (buriedComponents_.empty() && buriedObjects_.empty() && retiredScenes_.empty()) return;
  // Dead pointers must leave the lists before the memory goes, since the test reads the component
  // itself.
  for (std::vector<Component*>* list : {&components_, &awaitingStart_, &updating_, &lateUpdating_}) {
    std::erase_if(*list, [](const Component* component) { return !component->IsAlive(); });
  }
  // Freeing runs destructors only; no callbacks, so nothing can be buried meanwhile.
  buriedComponents_.clear();
  buriedObjects_.clear();
  retiredScenes_.clear();
}

void Runtime::NotifyApplicationQuit() {
  if (quitNotified_) return;
  quitNotified_ = true;
  // Components added by the quit callbacks lie beyond this count and are not called.
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (components_[i]->IsAlive()) components_[i]->OnApplicationQuit();
  }
}

}  // namespace engine
