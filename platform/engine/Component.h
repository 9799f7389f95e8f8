#pragma once

#include <functional>
#include <string>
#include <type_traits>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

// Behaviour attached to a scene object. The runtime calls, in this order over its life:
// Awake (at creation, whatever the active state), OnEnable (whenever it becomes active and
// enabled), Start (once, in the first frame in which it is active and enabled), Update and
// LateUpdate (each frame while active and enabled), OnDisable, and OnDestroy.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  const std::string& name() const override;
  GameObject& gameObject() const { return *owner_; }
  RectTransform& transform() const { return owner_->transform(); }
  Runtime& runtime() const { return owner_->runtime(); }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

  template <class T>
  T* GetComponent() const {
    return owner_->GetComponent<T>();
  }

  // Starts a routine owned by this component: its first step runs inside this call. The
  // routine pauses while the object is inactive and dies with this component. Starting on an
  // inactive object logs a warning and starts nothing.
  RoutineHandle StartRoutine(Routine routine);
  // Starts a lambda routine; the lambda (and its captures) lives as long as the routine.
  template <class F>
    requires std::is_invocable_r_v<Routine, F&>
  RoutineHandle StartRoutine(F body) {
    return StartRoutineBody(std::function<Routine()>(std::move(body)));
  }
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The defaults note that they do nothing, and the runtime stops calling them.
  virtual void Update() { usesUpdate_ = false; }
  virtual void LateUpdate() { usesLateUpdate_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}

 private:
  friend class GameObject;
  friend class Runtime;
  friend void Destroy(GameObject& object);
  friend void Destroy(Component& component);

  // Brings the enable callbacks in line with isActiveAndEnabled.
  void SyncEnabledState();
  RoutineHandle StartRoutineBody(std::function<Routine()> body);
  void RunAwake();
  void RunDestroy();

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool started_ = false;
  bool destroyed_ = false;
  bool usesUpdate_ = true;
  bool usesLateUpdate_ = true;
};

}  // namespace engine
