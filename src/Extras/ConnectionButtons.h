#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

// A developer tool: start buttons for a server or a client of the network manager
// (TablesNetworkManager::singleton) as it is configured, without the lobby's connection
// arguments, and a stop button; the start buttons (under `parent`) show while nothing runs, the
// stop button (under `stop`) while something does.
class ConnectionButtons : public engine::Component {
 public:
  // Scene settings.
  engine::Ref<engine::GameObject> parent;
  engine::Ref<engine::GameObject> stop;
  // Hides the table view's status line and move controls after a stop, while a table view
  // exists (the table view supplies it).
  std::function<void()> hideTableControls;

  void StartServer();
  void StartClient();
  void Stop();

 protected:
  void Update() override;
};
