#pragma once

namespace backend {

// The crash reporter switch: once on, an exception that nothing caught is written to the log
// as an error before the process ends.
class CrashReporter {
 public:
  static void ReportUncaughtExceptionsAsFatal();
};

}  // namespace backend
