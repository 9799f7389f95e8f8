#pragma once

#include "Core/DisconnectReason.h"
#include "Core/GameVersion.h"

// Process-wide values that survive scene changes. Main thread only; no locking.
// - networkingWasLoadedAtLeastOnce / connectionWasSuccessful: set when the network manager
//   starts and when the client's connection is established; the lobby offers the
//   last active game only when networking never ran or the last connection succeeded.
// - disconnectReasonIsOnScreen: the disconnect popup is showing.
// - disconnectReason: the reason the popup shows once, then resets to Silent.
// - gameVersion: the parsed application version, Undefined when it did not parse.
class StaticLinkingFields {
 public:
  StaticLinkingFields() = delete;

  static inline bool networkingWasLoadedAtLeastOnce = false;
  static inline bool connectionWasSuccessful = false;
  static inline bool disconnectReasonIsOnScreen = false;
  static inline DisconnectReason disconnectReason = DisconnectReason::Silent;
  static inline GameVersion gameVersion = GameVersion::Undefined;

  // Puts every field back to its initial value (for tests that run several scenarios in one
  // process); the system itself never calls it.
  static void ResetToInitialValues() noexcept;
};
