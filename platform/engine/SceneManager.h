#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"

namespace engine {

class GameObject;
class Runtime;
class Scene;

enum class LoadSceneMode { Single, Additive };

// The progress of an asynchronous scene load or unload.
class SceneOperation {
 public:
  SceneOperation(std::string sceneName, bool isLoad) : sceneName_(std::move(sceneName)), isLoad_(isLoad) {}

  const std::string& sceneName() const { return sceneName_; }
  bool isDone() const { return done_; }
  // 0 while queued, 0.9 when ready but waiting for activation, 1 when done.
  float progress() const { return progress_; }
  bool allowSceneActivation() const { return allowSceneActivation_; }
  void SetAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }
  // Runs when the operation completes; at once when it already has.
  void OnCompleted(std::function<void(SceneOperation&)> handler);

 private:
  friend class SceneManager;
  void Complete();

  std::string sceneName_;
  bool isLoad_;
  bool done_ = false;
  float progress_ = 0;
  bool allowSceneActivation_ = true;
  std::vector<std::function<void(SceneOperation&)>> completed_;
};

// Scenes are built by code: a name is registered with a builder that creates the scene's
// objects and sets their fields. Every load and unload happens at the next frame boundary,
// never inside the caller.
class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;
  static constexpr const char* kKeptSceneName = "KeptAcrossLoads";

  explicit SceneManager(Runtime& runtime);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  void Register(std::string name, Builder builder);
  bool IsRegistered(const std::string& name) const;

  // Replaces the open scenes (objects kept across loads stay) at the next frame boundary.
  void LoadScene(std::string name);
  std::shared_ptr<SceneOperation> LoadSceneAsync(std::string name, LoadSceneMode mode = LoadSceneMode::Additive);
  // Harmless on a scene that is absent or still loading: the operation completes and does nothing.
  std::shared_ptr<SceneOperation> UnloadSceneAsync(std::string name);

  Scene* GetSceneByName(const std::string& name) const;
  Scene& activeScene() const { return *active_; }
  void SetActiveScene(Scene& scene);
  // Open scenes in load order, the kept scene excluded.
  std::vector<Scene*> openScenes() const;

  // Moves a root object into the scene that survives every load.
  void KeepAcrossLoads(GameObject& root);

  Event<Scene&> sceneLoaded;
  Event<const std::string&> sceneUnloaded;

  // Applies the queued loads and unloads, in the order they were asked for.
  void ProcessPending();
  // Destroys every scene (runtime shutdown).
  void DestroyAll();

 private:
  struct Pending {
    std::shared_ptr<SceneOperation> operation;
    LoadSceneMode mode;
  };

  Scene& Build(const std::string& name, LoadSceneMode mode);
  void Unload(Scene& scene);
  Scene& kept();

  Runtime& runtime_;
  std::map<std::string, Builder> builders_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> kept_;
  Scene* active_ = nullptr;
  std::deque<Pending> pending_;
  int nextHandle_ = 1;
};

}  // namespace engine
