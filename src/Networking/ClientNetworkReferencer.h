#pragma once

#include "engine/Component.h"

// A component of the table scene that lets the scene's leave button reach the tables manager,
// which lives in the network scene.
class ClientNetworkReferencer : public engine::Component {
 public:
  // Leaves the table: the tables manager sends the leave message, then disconnects.
  void ManualDisconenct();
};
