/*
 * Installs a process-wide terminate handler that logs the text of the exception in flight and then
 * aborts.
 */
#include "backend/CrashReporter.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "engine/Log.h"

namespace backend {

void CrashReporter::ReportUncaughtExceptionsAsFatal() {
  std::set_terminate([] {
    std::string what = "unknown exception";
    // Null when terminate was reached with no exception in flight; the default text is logged
    // then.
    if (const std::exception_ptr current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& error) {
        what = error.what();
      } catch (...) {
      }
    }
    engine::Log::Error("Fatal: uncaught exception: " + what);
    std::abort();
  });
}

}  // namespace backend
