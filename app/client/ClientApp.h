#pragma once

#include "ClientGames.h"
#include "ClientOptions.h"

// The client's start path: opens the backend, builds the content, registers the scenes (with
// the templates of the given games) and runs the frame loop, in a window or headless, and in
// scripted mode with a ScriptedSession. Returns the process's exit code.
class ClientApp {
 public:
  static int Run(const ClientOptions& options, const ClientGames& games);
};
