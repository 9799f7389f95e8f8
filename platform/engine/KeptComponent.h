#pragma once

#include <string>
#include <utility>

#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace engine {

// The runtime-wide service component of type T: the one living on an object kept across scene
// loads, or nullptr when there is none yet.
template <class T>
T* FindKeptComponent(Runtime& runtime) {
  Scene* kept = runtime.scenes().GetSceneByName(SceneManager::kKeptSceneName);
  return kept != nullptr ? kept->FindComponent<T>() : nullptr;
}

// The runtime-wide service component of type T, created on a new kept object named `name` the
// first time it is asked for.
template <class T, class... Args>
T& KeptComponent(Runtime& runtime, const std::string& name, Args&&... args) {
  if (T* found = FindKeptComponent<T>(runtime)) return *found;
  GameObject& holder = runtime.scenes().activeScene().CreateRoot(name);
  T& service = holder.AddComponent<T>(std::forward<Args>(args)...);
  runtime.scenes().KeepAcrossLoads(holder);
  return service;
}

}  // namespace engine
