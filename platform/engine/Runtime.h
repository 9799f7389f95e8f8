#pragma once

#include <memory>
#include <vector>

#include "engine/Application.h"
#include "engine/Keyboard.h"
#include "engine/Asset.h"
#include "engine/MainThreadQueue.h"
#include "engine/Scene.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"

namespace engine {

class Component;
class GameObject;

// The engine of one process: its clock, scenes, objects, routines, resources and main-thread
// queue, advanced one frame at a time by a driver. At most one runtime exists at a time; the
// static facades (Time, Application, Instantiate, ...) act on it.
//
// Order inside a frame: the clock advances; queued scene loads and unloads apply; main-thread
// work runs; pending Start callbacks; Update; routines; LateUpdate; then destroyed objects and
// finished routines are freed.
class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Current();
  static bool Exists();

  void RunFrame(double unscaledDeltaSeconds);
  // Calls OnApplicationQuit on every live component, once per runtime.
  void NotifyApplicationQuit();

  FrameClock& clock() { return clock_; }
  SceneManager& scenes() { return *scenes_; }
  Resources& resources() { return resources_; }
  ApplicationState& application() { return application_; }
  Keyboard& keyboard() { return keyboard_; }
  RoutineScheduler& routines() { return routines_; }
  const std::shared_ptr<MainThreadQueue>& mainThreadQueue() const { return mainThreadQueue_; }

  std::size_t liveComponentCount() const;
  std::size_t pendingFreeCount() const { return buriedObjects_.size() + buriedComponents_.size(); }

 private:
  friend class GameObject;
  friend class Component;
  friend class CreationBatch;
  friend class SceneManager;
  friend void Destroy(GameObject& object);
  friend void Destroy(Component& component);

  // Called by GameObject when a component is added; runs its creation at once or queues it
  // until the creation batch in progress ends.
  void OnComponentAdded(Component& component);
  void Bury(std::unique_ptr<GameObject> object);
  void Bury(std::unique_ptr<Component> component);
  void RetireScene(std::unique_ptr<Scene> scene);
  void BeginCreation();
  void EndCreation();
  void FreeBuried();
  // Calls `step` on each live component of `list` that was there when the pass began, in list
  // order, and keeps those for which it returns true.
  template <class Step>
  static void RunPass(std::vector<Component*>& list, Step step);

  FrameClock clock_;
  RoutineScheduler routines_{clock_};
  Resources resources_;
  ApplicationState application_;
  Keyboard keyboard_;
  std::shared_ptr<MainThreadQueue> mainThreadQueue_ = std::make_shared<MainThreadQueue>();
  // Creation order, destroyed ones removed at frame end. The frame's passes walk lists of their
  // own, so that a server's thousands of objects without per-frame work cost it nothing.
  std::vector<Component*> components_;
  std::vector<Component*> awaitingStart_;
  std::vector<Component*> updating_;      // less those whose Update is the default
  std::vector<Component*> lateUpdating_;  // less those whose LateUpdate is the default
  std::vector<std::vector<Component*>> creationBatches_;
  std::vector<std::unique_ptr<GameObject>> buriedObjects_;
  std::vector<std::unique_ptr<Component>> buriedComponents_;
  std::vector<std::unique_ptr<Scene>> retiredScenes_;
  std::unique_ptr<SceneManager> scenes_;
  bool quitNotified_ = false;
  bool shuttingDown_ = false;
};

// Defers the creation callbacks of the components added while it lives until it ends
// (Instantiate and scene builders use it, so that builders set fields before Awake).
class CreationBatch {
 public:
  explicit CreationBatch(Runtime& runtime) : runtime_(runtime) { runtime_.BeginCreation(); }
  ~CreationBatch() { runtime_.EndCreation(); }
  CreationBatch(const CreationBatch&) = delete;
  CreationBatch& operator=(const CreationBatch&) = delete;

 private:
  Runtime& runtime_;
};

}  // namespace engine
