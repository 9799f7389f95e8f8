#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/Backend.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "tasks/Task.h"

// The process's one connection to the backend: it runs the backend's start-up check, follows
// the signed-in user and offers a start-up event that also serves late subscribers, a way to
// run code on the main thread and the return to the sign-in scene. Everything it offers is
// static; the component only carries its lifetime. Main thread only.
//
// The executable opens the backend and hands it over with UseBackend before the start-up
// object adds this component.
class FirebaseIntegration : public engine::Component {
 public:
  // The backend this process opened (the client with its profile directory).
  static void UseBackend(std::shared_ptr<backend::Backend> backend);

  // The accounts service after a successful start; null before it and after destruction.
  static backend::Accounts* Auth() { return auth_; }
  // The signed-in user as last reported by the accounts service; null when nobody is.
  static const std::shared_ptr<backend::UserSession>& User() { return user_; }
  // The document database after a successful start; null after destruction.
  static backend::Documents* Db() { return db_; }
  static bool IsInitialized() { return isInitialized_; }
  static bool ErrorOnInitialization() { return errorOnInitialization_; }
  static bool IsDestroyed() { return isDestroyed_; }

  // Called with true at once when the start has succeeded, with false at once when it has
  // failed, otherwise once when it completes. Returns 0 for a handler called at once.
  static engine::EventToken AddOnInitialized(std::function<void(bool)> handler);
  static void RemoveOnInitialized(engine::EventToken token);
  // Called at once after destruction, otherwise once at destruction.
  static engine::EventToken AddOnDestroyed(std::function<void()> handler);
  static void RemoveOnDestroyed(engine::EventToken token);

  // Runs the action on the main thread at the next frame's drain, never inside the caller.
  static void RunOnMainThread(std::function<void()> action);
  // Loads authSceneName in place of the open scenes, at most once until the sign-in screen
  // clears isLoadingAuthScene.
  static void LoadAuthScene();

  static inline std::string authSceneName;
  static inline bool isLoadingAuthScene = false;

  // Puts every static back to its first value (tests that start several connections in one
  // process); the system itself never calls it.
  static void ResetStaticState();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnStartupChecked(const tasks::Task<backend::StoreStatus>& check);
  void FinishStart(bool success);
  static void AuthStateChanged();

  static inline std::shared_ptr<backend::Backend> backend_;
  static inline backend::Accounts* auth_ = nullptr;
  static inline std::shared_ptr<backend::UserSession> user_;
  static inline backend::Documents* db_ = nullptr;
  static inline bool isInitialized_ = false;
  static inline bool errorOnInitialization_ = false;
  static inline bool isDestroyed_ = false;
  static inline engine::OneShotEvent<bool> onInitialized_;
  static inline engine::OneShotEvent<> onDestroyed_;
  static inline FirebaseIntegration* instance_ = nullptr;

  engine::EventToken authStateToken_ = 0;
};
