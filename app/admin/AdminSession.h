#pragma once

#include <memory>
#include <string>

#include "backend/Backend.h"
#include "engine/Drivers.h"
#include "engine/Runtime.h"
#include "tasks/Task.h"

// The operator tool's connection: an engine to deliver results and the backend service reached
// as a service caller. Await steps frames until a request has completed.
class AdminSession {
 public:
  // `options` names the service and holds the credential; the mode is set to Service here.
  explicit AdminSession(backend::BackendOptions options);

  backend::Backend& backend() { return *backend_; }
  // True when the service answers; otherwise `error` says why.
  bool Open(std::string& error);

  template <class T>
  tasks::Task<T> Await(tasks::Task<T> task) {
    while (!task.IsCompleted()) {
      driver_.Step();
      Pause();
    }
    return task;
  }

 private:
  static void Pause();

  engine::Runtime runtime_;
  engine::ManualDriver driver_{runtime_};
  std::unique_ptr<backend::Backend> backend_;
};
