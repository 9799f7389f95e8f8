/*
 * Builds the client, the listeners and the call threads that all handles share, and takes them
 * down in a fixed order. When the options are unusable, configurationError_ is set and the client
 * and listeners stay null, so users check the error before posting work.
 */
#include "backend/BackendCore.h"

#include "tasks/MainThread.h"

namespace backend {

BackendCore::BackendCore(BackendOptions options)
    : options_(std::move(options)), mainThread_(options_.mainThread ? options_.mainThread : tasks::CurrentMainThreadQueue()) {
  auto endpoint = ServiceEndpoint::Parse(options_.serviceUrl, options_.certificateSha256, options_.caFile);
  if (!endpoint) {
    configurationError_ = endpoint.error();
  } else if (options_.mode == BackendOptions::Mode::Service && options_.credential.empty()) {
    configurationError_ = MakeError(ErrorCode::InvalidArgument, "a service caller needs a service credential");
  } else {
    // A credential set in client mode is dropped here, so it never reaches the client.
    const std::string credential = options_.mode == BackendOptions::Mode::Service ? options_.credential : std::string();
    client_ = std::make_unique<ServiceClient>(endpoint.value(), options_.callTimeout, credential, SessionFile(options_.profileDirectory),
                                              options_.clock);
    listeners_ = std::make_unique<RemoteListeners>(*client_, options_.callTimeout, mainThread_);
  }
  // The threads start inside this constructor and call back into listeners_, so the scheduler must
  // be created last.
  calls_ = std::make_unique<CallScheduler>(
      options_.concurrentCalls, options_.pollInterval, [this] { listeners_->Tick(); }, [this] { return listeners_ != nullptr && !listeners_->empty(); });
}

BackendCore::~BackendCore() { Shutdown(); }

void BackendCore::Shutdown() {
  // The threads must have ended before the listeners they use are destroyed.
  calls_->Stop();
  listeners_.reset();
}

}  // namespace backend
