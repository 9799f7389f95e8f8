/*
 * Drives a screen's listeners from the connection's events. The start-up event leads either to the
 * sign-in scene or to a sign-in subscription followed by AttachListeners. Each listener passed to
 * WatchListener ends in CheckListener, which attaches again or, with the budget spent, shows the
 * error window. A sign-out detaches everything and loads the sign-in scene.
 */
#include "FirebaseClient/FirebaseListenerBase.h"

#include "FirebaseClient/FirebaseIntegration.h"
#include "engine/Log.h"

namespace {

// Read from the accounts service itself: a listener that failed because the user just signed
// out completes before the connection's copy of the user has caught up.
bool SignedIn() {
  const backend::Accounts* auth = FirebaseIntegration::Auth();
  return auth != nullptr && auth->currentUser() != nullptr;
}

}  // namespace

void FirebaseListenerBase::Awake() {
  // If the start has already ended, the handler runs inside this call, so AttachListeners may run
  // before Awake returns. A derived Awake must prepare what its listeners need before it calls the
  // base. The token is then 0, with nothing to unsubscribe.
  initializedToken_ = FirebaseIntegration::AddOnInitialized([self = engine::Ref<FirebaseListenerBase>(this)](bool success) {
    if (self) self->OnFirebaseInitialized(success);
  });
}

void FirebaseListenerBase::OnFirebaseInitialized(bool success) {
  initializedToken_ = 0;
  if (!success || !SignedIn()) {
    FirebaseIntegration::LoadAuthScene();
    return;
  }
  if (backend::Accounts* auth = FirebaseIntegration::Auth()) {
    authStateToken_ = auth->stateChanged().Add([self = engine::Ref<FirebaseListenerBase>(this)] {
      if (self) self->OnAuthStatusChange();
    });
    authSubscribed_ = true;
  }
  AttachListeners();
  OnFirebaseSuccessInitialized();
}

void FirebaseListenerBase::OnAuthStatusChange() {
  // Put off to the next drain, so listeners are not stopped from within the accounts event; the
  // user is checked there, and one who has signed in again by then keeps the screen.
  FirebaseIntegration::RunOnMainThread([self = engine::Ref<FirebaseListenerBase>(this)] {
    if (!self || SignedIn()) return;
    self->DetachListeners();
    FirebaseIntegration::LoadAuthScene();
  });
}

void FirebaseListenerBase::WatchListener(const backend::Subscription& listener) {
  listener.finished().ContinueWithOnMainThread([self = engine::Ref<FirebaseListenerBase>(this)](const tasks::Task<void>& finished) {
    if (self) self->CheckListener(finished);
  });
}

void FirebaseListenerBase::CheckListener(const tasks::Task<void>& listenerTask) {
  // A listener that was stopped or canceled is not a fault, and one that faults after a sign-out
  // is left to the sign-in reaction.
  if (!listenerTask.IsFaulted() || !SignedIn()) return;
  engine::Log::Error("Listen failed: " + listenerTask.Error());
  // The count is shared by all listeners of the screen: attempts 0, 1 and 2 attach again, and the
  // fourth fault, attempt 3, goes to the error window.
  const int attempt = dbReconnectAttempts_++;
  if (attempt <= MaxDbReconnectAttempts) {
    AttachListeners();
    return;
  }
  engine::Log::Error("Max reconnect attempts reached");
  if (uikit::ModalWindow* window = errorWindow_.get()) {
    window->SetDescription("Помилка з'єднання з базою даних. Дані можуть бути неактуальні. Рекомендовано перезайти у гру");
    window->Show();
  }
}

void FirebaseListenerBase::OnDestroy() {
  // Still set only while the start is pending; OnFirebaseInitialized clears it.
  if (initializedToken_ != 0) FirebaseIntegration::RemoveOnInitialized(initializedToken_);
  initializedToken_ = 0;
  DetachListeners();
  // Once the connection is destroyed its accounts pointer is gone or about to go, so there is
  // nothing to unsubscribe from.
  if (authSubscribed_ && !FirebaseIntegration::IsDestroyed() && FirebaseIntegration::IsInitialized()) {
    if (backend::Accounts* auth = FirebaseIntegration::Auth()) auth->stateChanged().Remove(authStateToken_);
  }
  authSubscribed_ = false;
}
