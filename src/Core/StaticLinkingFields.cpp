/*
 * Repeats the initial values given in the header, so the two lists must change together.
 */
#include "Core/StaticLinkingFields.h"

void StaticLinkingFields::ResetToInitialValues() noexcept {
  networkingWasLoadedAtLeastOnce = false;
  connectionWasSuccessful = false;
  disconnectReasonIsOnScreen = false;
  disconnectReason = DisconnectReason::Silent;
  gameVersion = GameVersion::Undefined;
}
