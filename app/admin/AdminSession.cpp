/*
 * Connects the tool to the backend as a service caller and checks that its store is available.
 */
#include "AdminSession.h"

#include <chrono>
#include <thread>


AdminSession::AdminSession(backend::BackendOptions options) {
  options.mode = backend::BackendOptions::Mode::Service;
  backend_ = std::make_unique<backend::Backend>(std::move(options));
}

bool AdminSession::Open(std::string& error) {
  auto status = Await(backend_->CheckStore());
  if (status.IsCompletedSuccessfully() && status.Result() == backend::StoreStatus::Available) return true;
  // A store that answered but is unavailable gives its status name; a failed request gives its own
  // error.
  error = status.IsCompletedSuccessfully() ? backend::StoreStatusName(status.Result()) : status.Error();
  return false;
}

// Keeps Await's loop from spinning between steps.
void AdminSession::Pause() { std::this_thread::sleep_for(std::chrono::microseconds(200)); }
