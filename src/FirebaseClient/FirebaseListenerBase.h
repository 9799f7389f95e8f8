#pragma once

#include "backend/Subscription.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "tasks/Task.h"
#include "uikit/ModalWindow.h"

// Base of every screen that shows live backend documents. Its listeners start once the backend
// connection has started and a user is signed in, stop when the screen is destroyed or the user
// signs out (who is then sent back to the sign-in scene), and a listener that fails is
// re-attached a bounded number of times before the error window tells the user the data may
// be stale. Main thread only.
//
// A derived screen:
// - AttachListeners: first calls DetachListeners, then starts a listener per document or query
//   it shows, keeps the registration, and passes it to WatchListener (which continues its
//   completion on the main thread with CheckListener).
// - DetachListeners: stops every registration it holds and forgets it.
// - may override OnFirebaseSuccessInitialized to read the signed-in user; one that overrides
//   Awake or OnDestroy calls the base's.
//
// Deferred work (the sign-in change reaction, listener completions) holds a weak handle to the
// screen and does nothing once the screen is destroyed.
class FirebaseListenerBase : public engine::Component {
 public:
  // Re-attaches allowed after faulted completions: after the first, second and third.
  static constexpr int MaxDbReconnectAttempts = 2;

  uikit::ModalWindow* errorWindow() const { return errorWindow_.get(); }
  void SetErrorWindow(uikit::ModalWindow* window) { errorWindow_ = window; }
  // Faulted listener completions seen by this screen; never reset.
  int dbReconnectAttempts() const { return dbReconnectAttempts_; }

 protected:
  // Subscribes to the backend's start-up event.
  void Awake() override;
  // Unsubscribes and detaches.
  void OnDestroy() override;

  virtual void OnFirebaseSuccessInitialized() {}
  virtual void AttachListeners() = 0;
  virtual void DetachListeners() = 0;

  // Continues the registration's completion on the main thread with CheckListener.
  void WatchListener(const backend::Subscription& listener);
  // A listener's completion: a fault while a user is signed in is logged and re-attached
  // within the budget, then shown in the error window.
  void CheckListener(const tasks::Task<void>& listenerTask);

 private:
  void OnFirebaseInitialized(bool success);
  void OnAuthStatusChange();

  engine::Ref<uikit::ModalWindow> errorWindow_;
  int dbReconnectAttempts_ = 0;
  engine::EventToken initializedToken_ = 0;
  engine::EventToken authStateToken_ = 0;
  bool authSubscribed_ = false;
};
