#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

class Runtime;

// An open scene: a name and the root objects it owns.
class Scene {
 public:
  Scene(Runtime& runtime, std::string name, int handle);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int handle() const { return handle_; }
  bool isLoaded() const { return loaded_; }

  // Creates an empty active root object.
  GameObject& CreateRoot(std::string name);
  std::vector<GameObject*> rootObjects() const;
  // Finds a root by name, or a descendant by a slash-separated path below a root.
  GameObject* Find(std::string_view path) const;

  // The first live component of type T, depth-first over the roots (inactive included).
  template <class T>
  T* FindComponent() const {
    for (GameObject* root : rootObjects()) {
      if (T* found = FindIn<T>(*root)) return found;
    }
    return nullptr;
  }

 private:
  friend class GameObject;
  friend class SceneManager;

  template <class T>
  static T* FindIn(GameObject& object) {
    return object.GetComponentInChildren<T>(true);
  }
  // Destroys every root (disable and destruction callbacks run now).
  void DestroyAll();

  Runtime& runtime_;
  std::string name_;
  int handle_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
