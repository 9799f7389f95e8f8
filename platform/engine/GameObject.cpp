/*
 * Maintains the tree of scene objects, in which each parent owns its children and the scene owns
 * its roots. Changes of activity or parent flow down the tree through RefreshActiveInHierarchy,
 * which brings the components' enable callbacks in line. Destruction marks the whole tree before
 * it runs callbacks, then detaches the object and hands it to the runtime. Code that can run
 * inside a callback therefore checks whether the object is still alive.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Component.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace engine {

GameObject::GameObject(Runtime& runtime, Scene& scene, std::string name)
    : runtime_(runtime), scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::IsUsable(const Component& component) { return component.IsAlive(); }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

// The result is cached, and an unchanged value ends the walk: under an inactive parent, toggling a
// child changes only its own activeSelf_ and no callback runs. The new value is stored before the
// callbacks so that they, and the children's own refresh, read it.
void GameObject::RefreshActiveInHierarchy() {
  if (!IsAlive()) return;
  bool now = activeSelf_ && (parent_ == nullptr || parent_->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Callbacks may add components or children; those added now already see the new state.
  for (std::size_t i = 0, n = components_.size(); i < n && i < components_.size(); ++i) {
    components_[i]->SyncEnabledState();
  }
  for (std::size_t i = 0, n = children_.size(); i < n && i < children_.size(); ++i) {
    children_[i]->RefreshActiveInHierarchy();
  }
}

std::vector<GameObject*> GameObject::children() const {
  std::vector<GameObject*> list;
  list.reserve(children_.size());
  for (const auto& child : children_) list.push_back(child.get());
  return list;
}

GameObject& GameObject::CreateChild(std::string name) {
  auto child = std::make_unique<GameObject>(runtime_, *scene_, std::move(name));
  child->parent_ = this;
  // Copied directly, since a new child has no components to notify; under an inactive parent it
  // starts inactive.
  child->activeInHierarchy_ = activeInHierarchy_;
  if (!IsAlive()) child->MarkDestroyedTree();  // created inside a destruction callback
  GameObject& added = *child;
  children_.push_back(std::move(child));
  return added;
}

// The list that owns this object. It is chosen by parent_, so detaching must come before parent_
// changes.
std::vector<std::unique_ptr<GameObject>>& GameObject::siblingList() {
  return parent_ != nullptr ? parent_->children_ : scene_->roots_;
}

std::size_t GameObject::siblingCount() const {
  return parent_ != nullptr ? parent_->children_.size() : scene_->roots_.size();
}

// The caller must keep the returned pointer, as it is now the object's only owner; dropping it
// deletes the object and its subtree. Returns null when the owning list does not hold the object.
std::unique_ptr<GameObject> GameObject::DetachFromOwner() {
  auto& list = siblingList();
  auto it = std::find_if(list.begin(), list.end(), [this](const auto& entry) { return entry.get() == this; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<GameObject> self = std::move(*it);
  list.erase(it);
  return self;
}

// Updates only the scene pointers through the subtree; ownership is moved by SetParent.
void GameObject::MoveToScene(Scene& scene) {
  scene_ = &scene;
  for (auto& child : children_) child->MoveToScene(scene);
}

// Strict: an object is not its own child, which is why SetParent tests for itself separately.
bool GameObject::IsChildOf(const GameObject& ancestor) const {
  for (const GameObject* p = parent_; p != nullptr; p = p->parent_) {
    if (p == &ancestor) return true;
  }
  return false;
}

// Refuses itself and its own descendants, since a cycle would leave the subtree owned by itself
// and unreachable from the scene. The object becomes the last sibling in its new list; with a null
// parent it becomes a root of the scene it is already in.
void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent_ || newParent == this || (newParent != nullptr && newParent->IsChildOf(*this))) return;
  // Read while the old parent still applies; after the move the same local placement could give
  // another world position.
  Vector2 world = transform_.position();
  std::unique_ptr<GameObject> self = DetachFromOwner();
  if (!self) return;
  parent_ = newParent;
  if (newParent != nullptr) {
    if (newParent->scene_ != scene_) MoveToScene(*newParent->scene_);
    newParent->children_.push_back(std::move(self));
  } else {
    scene_->roots_.push_back(std::move(self));
  }
  if (worldPositionStays) transform_.SetPosition(world);
  RefreshActiveInHierarchy();
}

int GameObject::siblingIndex() const {
  const auto& list = parent_ != nullptr ? parent_->children_ : scene_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void GameObject::SetSiblingIndex(int index) {
  auto& list = siblingList();
  int current = siblingIndex();
  if (current < 0) return;
  int last = static_cast<int>(list.size()) - 1;
  // Out-of-range indices go to the nearest end: in a list of four, -1 becomes 0 and 9 becomes 3.
  int target = std::clamp(index, 0, last);
  if (target == current) return;
  std::unique_ptr<GameObject> self = std::move(list[static_cast<std::size_t>(current)]);
  list.erase(list.begin() + current);
  // The target is the final index, with no correction for the removal: moving A to 2 in A B C D
  // leaves B C D, then gives B C A D.
  list.insert(list.begin() + target, std::move(self));
}

// Resolves one path segment per level: "a/b" looks for "b" under each live child named "a", so a
// first "a" without a "b" does not end the search. Inactive children are found too, and "a/" gives
// the same result as "a".
GameObject* GameObject::Find(std::string_view path) const {
  std::string_view head = path;
  std::string_view rest;
  if (auto slash = path.find('/'); slash != std::string_view::npos) {
    head = path.substr(0, slash);
    rest = path.substr(slash + 1);
  }
  for (const auto& child : children_) {
    if (!child->IsAlive() || child->name_ != head) continue;
    if (rest.empty()) return child.get();
    if (GameObject* found = child->Find(rest)) return found;
  }
  return nullptr;
}

// The owner and the list entry are set before the runtime hears of the component, because its
// name, transform and runtime are all reached through the owner.
void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& added = *component;
  added.owner_ = this;
  components_.push_back(std::move(component));
  if (!IsAlive()) {
    // Added inside a destruction callback: it never lives.
    added.MarkDestroyed();
    // Makes RunAwake and RunDestroy return at once, so no callback runs on it.
    added.destroyed_ = true;
    return;
  }
  runtime_.OnComponentAdded(added);
}

std::unique_ptr<Component> GameObject::DetachComponent(Component& component) {
  auto it = std::find_if(components_.begin(), components_.end(), [&](const auto& entry) { return entry.get() == &component; });
  if (it == components_.end()) return nullptr;
  std::unique_ptr<Component> detached = std::move(*it);
  components_.erase(it);
  return detached;
}

namespace {

// Only collects, despite its name: appends the object and then its descendants, parents before
// children.
void MarkDestroying(GameObject& object, std::vector<GameObject*>& order) {
  order.push_back(&object);
  for (GameObject* child : object.children()) MarkDestroying(*child, order);
}

}  // namespace

void GameObject::MarkDestroyedTree() {
  MarkDestroyed();
  for (auto& component : components_) component->MarkDestroyed();
  for (auto& child : children_) child->MarkDestroyedTree();
}

void Destroy(GameObject& object) {
  if (!object.IsAlive()) return;
  // Mark first so that callbacks that destroy this tree again find it gone.
  std::vector<GameObject*> order;
  MarkDestroying(object, order);
  // Gathered before any callback runs, so components added during destruction can't disturb the
  // loop below.
  std::vector<Component*> components;
  for (GameObject* member : order) {
    for (auto& component : member->components_) components.push_back(component.get());
  }
  object.MarkDestroyedTree();
  for (Component* component : components) component->RunDestroy();
  // Detached only after the callbacks, which can thus still reach the parent and siblings.
  std::unique_ptr<GameObject> owned = object.DetachFromOwner();
  if (owned) object.runtime_.Bury(std::move(owned));
}

// Marked before the callbacks run, so destroying it again from OnDisable or OnDestroy returns at
// the first check.
void Destroy(Component& component) {
  if (!component.IsAlive()) return;
  component.MarkDestroyed();
  component.RunDestroy();
  std::unique_ptr<Component> owned = component.owner_->DetachComponent(component);
  // The detached component is still held here, so its owner can be read to reach the runtime that
  // takes it over.
  if (owned) component.owner_->runtime_.Bury(std::move(owned));
}

// Builds an object by running the template on a new root, placed under the parent or, without one,
// in the active scene. The template may rename the root from its initial "GameObject".
GameObject& Instantiate(const Template& objectTemplate, GameObject* parent) {
  Runtime& runtime = Runtime::Current();
  // Lives until the return, so it spans the creation of the root and everything the template adds
  // to it.
  CreationBatch batch(runtime);
  GameObject& root = parent != nullptr ? parent->CreateChild("GameObject") : runtime.scenes().activeScene().CreateRoot("GameObject");
  objectTemplate(root);
  return root;
}

GameObject& CreateGameObject(std::string name) { return Runtime::Current().scenes().activeScene().CreateRoot(std::move(name)); }

}  // namespace engine
