#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "engine/RectTransform.h"

namespace engine {

class Component;
class Runtime;
class Scene;

// A scene object: a rect transform, components, an active flag, a parent and ordered children.
// Objects are created through a Scene, a parent object or Instantiate; they are owned by their
// scene (roots) or their parent, and destroyed with engine::Destroy.
class GameObject final : public Object {
 public:
  GameObject(Runtime& runtime, Scene& scene, std::string name);
  ~GameObject() override;

  const std::string& name() const override { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  RectTransform& transform() { return transform_; }
  const RectTransform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Enables or disables the object; components below it get their enable or disable callbacks.
  void SetActive(bool active);

  Runtime& runtime() const { return runtime_; }
  Scene& scene() const { return *scene_; }
  GameObject* parent() const { return parent_; }

  std::size_t childCount() const { return children_.size(); }
  GameObject& child(std::size_t index) const { return *children_.at(index); }
  // Children in sibling order (first drawn first).
  std::vector<GameObject*> children() const;

  // Creates an empty active child as the last sibling.
  GameObject& CreateChild(std::string name);
  // Moves this object under `newParent` (nullptr: a root of its scene), as the last sibling.
  // With worldPositionStays the world position is kept.
  void SetParent(GameObject* newParent, bool worldPositionStays = false);
  bool IsChildOf(const GameObject& ancestor) const;

  int siblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(static_cast<int>(siblingCount()) - 1); }

  // Adds a component; its creation callback runs at once (or when the template or scene
  // builder that is creating this object returns), then its enable callback if it is active.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *component;
    Attach(std::move(component));
    return added;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& component : components_) {
      if (auto* typed = dynamic_cast<T*>(component.get()); typed != nullptr && IsUsable(*component)) return typed;
    }
    return nullptr;
  }

  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& component : components_) {
      if (auto* typed = dynamic_cast<T*>(component.get()); typed != nullptr && IsUsable(*component)) found.push_back(typed);
    }
    return found;
  }

  // Depth-first, this object first; inactive objects are skipped unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (const auto& child : children_) {
      if (!child->IsAlive()) continue;
      if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }

  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    CollectInChildren<T>(found, includeInactive);
    return found;
  }

  // Finds a descendant by a slash-separated path of names ("Panel/Title").
  GameObject* Find(std::string_view path) const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Runtime;
  friend class Scene;
  friend class SceneManager;
  friend void Destroy(GameObject& object);
  friend void Destroy(Component& component);

  static bool IsUsable(const Component& component);
  std::size_t siblingCount() const;
  std::vector<std::unique_ptr<GameObject>>& siblingList();
  void Attach(std::unique_ptr<Component> component);
  void RefreshActiveInHierarchy();
  void MarkDestroyedTree();
  std::unique_ptr<Component> DetachComponent(Component& component);
  std::unique_ptr<GameObject> DetachFromOwner();
  void MoveToScene(Scene& scene);

  template <class T>
  void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (T* own : GetComponents<T>()) found.push_back(own);
    for (const auto& child : children_) {
      if (child->IsAlive()) child->CollectInChildren<T>(found, includeInactive);
    }
  }

  Runtime& runtime_;
  Scene* scene_;
  std::string name_;
  RectTransform transform_;
  GameObject* parent_ = nullptr;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// A template builds an object tree into a fresh root object; Instantiate runs it.
using Template = std::function<void(GameObject& root)>;

// Builds a new object from a template, as a child of `parent` or, without one, as a root of
// the active scene. Creation callbacks of the whole tree run once the template has returned.
GameObject& Instantiate(const Template& objectTemplate, GameObject* parent = nullptr);
// Creates an empty root object in the active scene.
GameObject& CreateGameObject(std::string name);

// Destroys the object, its children and their components: they read as absent at once
// (their disable and destruction callbacks run inside the call); memory is freed at the end
// of the frame. Destroying an object that is already destroyed does nothing.
void Destroy(GameObject& object);
void Destroy(Component& component);

}  // namespace engine
