/*
 * Owns a scene's root objects and looks objects up by path, passing over roots that are no longer
 * alive.
 */
#include "engine/Scene.h"

#include "engine/Runtime.h"

namespace engine {

Scene::Scene(Runtime& runtime, std::string name, int handle) : runtime_(runtime), name_(std::move(name)), handle_(handle) {}

Scene::~Scene() = default;

GameObject& Scene::CreateRoot(std::string name) {
  auto root = std::make_unique<GameObject>(runtime_, *this, std::move(name));
  GameObject& added = *root;
  roots_.push_back(std::move(root));
  return added;
}

std::vector<GameObject*> Scene::rootObjects() const {
  std::vector<GameObject*> roots;
  roots.reserve(roots_.size());
  for (const auto& root : roots_) {
    if (root->IsAlive()) roots.push_back(root.get());
  }
  return roots;
}

GameObject* Scene::Find(std::string_view path) const {
  // "A/B/C" splits into head "A" and rest "B/C". Without a slash the head is the whole path and
  // the rest is empty.
  std::string_view head = path.substr(0, path.find('/'));
  std::string_view rest = head.size() < path.size() ? path.substr(head.size() + 1) : std::string_view{};
  for (const auto& root : roots_) {
    if (!root->IsAlive() || root->name() != head) continue;
    if (rest.empty()) return root.get();
    // Roots may share a name, so a miss below this one moves on to the next.
    if (GameObject* found = root->Find(rest)) return found;
  }
  return nullptr;
}

void Scene::DestroyAll() {
  // Destruction callbacks may create objects in this scene; they are destroyed too.
  while (!roots_.empty()) Destroy(*roots_.back());
  // Cleared only after the callbacks, which still see the scene as loaded.
  loaded_ = false;
}

}  // namespace engine
