#pragma once

#include <optional>
#include <string>

// The command line of seka-client.
struct ClientOptions {
  std::string backendFile = "var/backend.db";
  std::string profileDirectory = "var/profile";
  bool headless = false;
  long frames = 0;  // 0: run until the window closes or a signal arrives
  double fps = 60;

  static const char* HelpText();
  // Parses argv; on a bad option, `error` says why and nothing is returned. `exitNow` is set for
  // --help and --version, whose text is in `error` too (printed to stdout by the caller).
  static std::optional<ClientOptions> Parse(int argc, char** argv, std::string& message, bool& exitNow);
};
