#pragma once

#include <string_view>

// The system's log facade: each call passes its message unchanged to the engine log at its
// level. No prefix, time stamp or file of its own.
class Logger {
 public:
  Logger() = delete;

  static void LogInfo(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
};
