/*
 * Keeps the process's backend connection in statics shared by every screen. Awake claims the
 * single instance and starts the store check, whose result arrives on the main thread in
 * OnStartupChecked. A success fills in the accounts, the user and the documents before FinishStart
 * tells the waiting subscribers; a failure goes straight to FinishStart. UseBackend must come
 * before Awake, because a null backend there counts as a failed start. OnDestroy gives up the
 * instance, tells its subscribers and then drops the service pointers.
 */
#include "FirebaseClient/FirebaseIntegration.h"

#include "backend/CrashReporter.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Runtime.h"
#include "tasks/MainThread.h"

void FirebaseIntegration::UseBackend(std::shared_ptr<backend::Backend> backend) { backend_ = std::move(backend); }

engine::EventToken FirebaseIntegration::AddOnInitialized(std::function<void(bool)> handler) {
  // Once the start has ended either way, the handler runs inside this call and nothing is stored,
  // so there is no token to remove later.
  if (isInitialized_ || errorOnInitialization_) {
    handler(isInitialized_);
    return 0;
  }
  return onInitialized_.Add(std::move(handler));
}

void FirebaseIntegration::RemoveOnInitialized(engine::EventToken token) { onInitialized_.Remove(token); }

engine::EventToken FirebaseIntegration::AddOnDestroyed(std::function<void()> handler) {
  if (isDestroyed_) {
    handler();
    return 0;
  }
  return onDestroyed_.Add(std::move(handler));
}

void FirebaseIntegration::RemoveOnDestroyed(engine::EventToken token) { onDestroyed_.Remove(token); }

void FirebaseIntegration::RunOnMainThread(std::function<void()> action) { tasks::RunOnMainThread(std::move(action)); }

void FirebaseIntegration::LoadAuthScene() {
  if (isLoadingAuthScene) return;
  engine::Runtime::Current().scenes().LoadScene(authSceneName);
  // Stays set after the load, so several screens that lose the user in the same frame cause one
  // scene load.
  isLoadingAuthScene = true;
}

void FirebaseIntegration::ResetStaticState() {
  backend_.reset();
  auth_ = nullptr;
  user_.reset();
  db_ = nullptr;
  isInitialized_ = false;
  errorOnInitialization_ = false;
  isDestroyed_ = false;
  onInitialized_ = engine::OneShotEvent<bool>();
  onDestroyed_ = engine::OneShotEvent<>();
  instance_ = nullptr;
  authSceneName.clear();
  isLoadingAuthScene = false;
}

void FirebaseIntegration::Awake() {
  if (instance_ != nullptr) return;  // a second connection stays inert
  instance_ = this;
  engine::Ref<FirebaseIntegration> self(this);
  // The check can end after this component is gone or after the statics were reset; its result is
  // then dropped instead of filling in the services for a dead instance.
  auto continueStart = [self](const tasks::Task<backend::StoreStatus>& check) {
    if (self && instance_ == self.get()) self->OnStartupChecked(check);
  };
  if (backend_ == nullptr) {
    // A missing backend becomes a faulted check, so it is logged and reported to subscribers on
    // the same path as a store that fails.
    tasks::Task<backend::StoreStatus>::FromError("no backend was opened").ContinueWithOnMainThread(continueStart);
  } else {
    backend_->CheckStore().ContinueWithOnMainThread(continueStart);
  }
}

void FirebaseIntegration::OnStartupChecked(const tasks::Task<backend::StoreStatus>& check) {
  if (!check.IsCompletedSuccessfully()) {
    engine::Log::Error("FirebaseIntegration initialization failed: " + (check.IsFaulted() ? check.Error() : std::string("Canceled")));
    return FinishStart(false);
  }
  if (check.Result() != backend::StoreStatus::Available) {
    engine::Log::Error(std::string("FirebaseIntegration initialization failed: ") + backend::StoreStatusName(check.Result()));
    return FinishStart(false);
  }
  engine::Log::Info("FirebaseIntegration initialized successfully");
  backend::CrashReporter::ReportUncaughtExceptionsAsFatal();
  auth_ = &backend_->accounts();
  // Subscribed before the first read below, which picks up a user who is already signed in without
  // waiting for a change.
  authStateToken_ = auth_->stateChanged().Add(&FirebaseIntegration::AuthStateChanged);
  AuthStateChanged();
  db_ = &backend_->documents();
  // Last, because start-up handlers run inside this call and expect Auth, User and Db to be set.
  FinishStart(true);
}

void FirebaseIntegration::FinishStart(bool success) {
  // Both flags are set before the handlers run, so a handler that subscribes again is answered at
  // once instead of waiting for an event that has already fired.
  isInitialized_ = success;
  errorOnInitialization_ = !success;
  onInitialized_.RunAll(success);
}

void FirebaseIntegration::AuthStateChanged() {
  const std::shared_ptr<backend::UserSession> current = auth_ != nullptr ? auth_->currentUser() : nullptr;
  // Sessions are compared by pointer: a repeated report of the same session changes nothing and is
  // not logged as a new sign-in.
  if (current == user_) {
    if (current == nullptr) engine::Log::Info("User is not signed in");
    return;
  }
  // A session that is present but not valid is still stored in user_, yet it is logged as a
  // sign-out if another session was held before.
  const bool signedIn = current != nullptr && current->isValid();
  if (!signedIn && user_ != nullptr) engine::Log::Info("Signed out " + user_->userId());
  user_ = current;
  if (signedIn) engine::Log::Info("Signed in " + current->userId());
}

void FirebaseIntegration::OnDestroy() {
  // A second connection that stayed inert must not tear down the statics of the live one.
  if (instance_ != this) return;
  instance_ = nullptr;
  isInitialized_ = false;
  isDestroyed_ = true;
  // Runs while auth_ and db_ are still set, so handlers can reach the services, though
  // IsInitialized already says false and IsDestroyed true.
  onDestroyed_.RunAll();
  if (auth_ != nullptr) auth_->stateChanged().Remove(authStateToken_);
  auth_ = nullptr;
  db_ = nullptr;
  engine::Log::Info("FirebaseIntegration destroyed");
}
