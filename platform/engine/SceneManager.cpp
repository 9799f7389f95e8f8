/*
 * Queues scene loads and unloads and applies them when ProcessPending runs. A load calls the
 * registered builder inside a creation batch, then raises sceneLoaded and completes its operation;
 * an unload destroys the objects and hands the scene to the runtime, which frees it later. The
 * kept scene lives apart from the open ones, so neither a single load nor an unload request
 * touches it.
 */
#include "engine/SceneManager.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace engine {

void SceneOperation::OnCompleted(std::function<void(SceneOperation&)> handler) {
  if (done_) {
    handler(*this);
    return;
  }
  completed_.push_back(std::move(handler));
}

void SceneOperation::Complete() {
  done_ = true;
  progress_ = 1;
  // Taken out before the calls. A handler that registers another one finds done_ set, so the new
  // one runs at once and this list doesn't change while it is walked.
  auto handlers = std::move(completed_);
  completed_.clear();
  for (auto& handler : handlers) handler(*this);
}

SceneManager::SceneManager(Runtime& runtime) : runtime_(runtime) {
  // Gives activeScene() a scene to return before anything is loaded.
  auto initial = std::make_unique<Scene>(runtime_, "Untitled", nextHandle_++);
  initial->loaded_ = true;
  active_ = initial.get();
  scenes_.push_back(std::move(initial));
}

SceneManager::~SceneManager() = default;

void SceneManager::Register(std::string name, Builder builder) { builders_[std::move(name)] = std::move(builder); }

bool SceneManager::IsRegistered(const std::string& name) const { return builders_.contains(name); }

void SceneManager::LoadScene(std::string name) { LoadSceneAsync(std::move(name), LoadSceneMode::Single); }

std::shared_ptr<SceneOperation> SceneManager::LoadSceneAsync(std::string name, LoadSceneMode mode) {
  // Checked before queueing, because Build looks the builder up with at(), which throws for an
  // unknown name. Callers must expect a null operation.
  if (!IsRegistered(name)) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return nullptr;
  }
  auto operation = std::make_shared<SceneOperation>(std::move(name), true);
  pending_.push_back(Pending{operation, mode});
  return operation;
}

std::shared_ptr<SceneOperation> SceneManager::UnloadSceneAsync(std::string name) {
  auto operation = std::make_shared<SceneOperation>(std::move(name), false);
  // The mode has no effect on an unload. The name is looked up only when the request is applied,
  // so it can match a scene whose load is queued ahead of it.
  pending_.push_back(Pending{operation, LoadSceneMode::Additive});
  return operation;
}

Scene* SceneManager::GetSceneByName(const std::string& name) const {
  // When several open scenes share a name, the earliest loaded one is returned.
  for (const auto& scene : scenes_) {
    if (scene->name() == name) return scene.get();
  }
  if (kept_ && kept_->name() == name) return kept_.get();
  return nullptr;
}

void SceneManager::SetActiveScene(Scene& scene) {
  if (&scene == kept_.get()) return;
  active_ = &scene;
}

std::vector<Scene*> SceneManager::openScenes() const {
  std::vector<Scene*> open;
  for (const auto& scene : scenes_) open.push_back(scene.get());
  return open;
}

Scene& SceneManager::kept() {
  if (!kept_) {
    kept_ = std::make_unique<Scene>(runtime_, kKeptSceneName, nextHandle_++);
    kept_->loaded_ = true;
  }
  return *kept_;
}

void SceneManager::KeepAcrossLoads(GameObject& root) {
  if (!root.IsAlive()) return;
  if (root.parent() != nullptr) {
    Log::Warning("Only root objects can be kept across scene loads: " + root.name());
    return;
  }
  Scene& target = kept();
  if (&root.scene() == &target) return;
  // Ownership is held here between the two scenes, so that the object survives leaving its old
  // owner.
  std::unique_ptr<GameObject> owned = root.DetachFromOwner();
  root.MoveToScene(target);
  target.roots_.push_back(std::move(owned));
}

Scene& SceneManager::Build(const std::string& name, LoadSceneMode mode) {
  if (mode == LoadSceneMode::Single) {
    // Destroy first, then drop the scenes: destruction callbacks may still look scenes up.
    for (auto& scene : scenes_) scene->DestroyAll();
    // The names are copied so that the events can be raised after scenes_ is emptied; handlers no
    // longer find the old scenes.
    std::vector<std::string> names;
    for (auto& scene : scenes_) {
      names.push_back(scene->name());
      runtime_.RetireScene(std::move(scene));
    }
    scenes_.clear();
    active_ = nullptr;
    for (const auto& unloaded : names) sceneUnloaded.Raise(unloaded);
  }
  auto created = std::make_unique<Scene>(runtime_, name, nextHandle_++);
  Scene& scene = *created;
  scenes_.push_back(std::move(created));
  // True after a single load. An additive load leaves the active scene as it was.
  if (active_ == nullptr) active_ = &scene;
  {
    // The batch ends with this block, so the Awake callbacks run after the builder has finished
    // but before the scene counts as loaded and sceneLoaded is raised.
    CreationBatch batch(runtime_);
    builders_.at(name)(scene);
  }
  scene.loaded_ = true;
  sceneLoaded.Raise(scene);
  return scene;
}

void SceneManager::Unload(Scene& scene) {
  std::string name = scene.name();
  scene.DestroyAll();
  // Matched by address, since names need not be unique.
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& entry) { return entry.get() == &scene; });
  if (it == scenes_.end()) return;
  bool wasActive = active_ == &scene;
  // The scene object is freed with the frame's other garbage: callers may still hold it.
  runtime_.RetireScene(std::move(*it));
  scenes_.erase(it);
  if (wasActive) {
    // At least one scene stays open. With A active and B and C open, unloading A makes B active;
    // unloading the last scene opens an empty one.
    if (scenes_.empty()) {
      auto empty = std::make_unique<Scene>(runtime_, "Untitled", nextHandle_++);
      empty->loaded_ = true;
      scenes_.push_back(std::move(empty));
    }
    active_ = scenes_.front().get();
  }
  sceneUnloaded.Raise(name);
}

void SceneManager::ProcessPending() {
  std::deque<Pending> due;
  // Requests made by builders, callbacks and handlers land in the emptied queue and wait for the
  // next call.
  due.swap(pending_);
  std::deque<Pending> waiting;
  for (auto& request : due) {
    SceneOperation& operation = *request.operation;
    if (operation.isLoad_) {
      if (!operation.allowSceneActivation()) {
        operation.progress_ = 0.9f;
        // A load held back doesn't block the requests behind it, which are applied in this same
        // call.
        waiting.push_back(std::move(request));
        continue;
      }
      Build(operation.sceneName(), request.mode);
    } else if (Scene* scene = GetSceneByName(operation.sceneName()); scene != nullptr && scene != kept_.get()) {
      Unload(*scene);
    }
    operation.Complete();
  }
  // Loads waiting for activation keep their place ahead of requests made meanwhile.
  for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) pending_.push_front(std::move(*it));
}

void SceneManager::DestroyAll() {
  // Queued operations are dropped without completing, so their handlers don't run.
  pending_.clear();
  for (auto& scene : scenes_) scene->DestroyAll();
  if (kept_) kept_->DestroyAll();
}

}  // namespace engine
