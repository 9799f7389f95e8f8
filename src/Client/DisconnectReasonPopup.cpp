/*
 * Carries a disconnect reason across a scene change through static fields and turns it into a
 * text. Awake takes the stored reason and passes it to Show, which also serves callers with a
 * reason of their own. The static on-screen flag is shared, while onScreen_ records whether this
 * popup raised it.
 */
#include "Client/DisconnectReasonPopup.h"

#include "Core/StaticLinkingFields.h"

// The result refers to a member string, so it is valid only as long as the popup and that string
// are.
const std::string& DisconnectReasonPopup::MessageFor(DisconnectReason reason) const {
  switch (reason) {
    case DisconnectReason::PendingConnectionDoesNotExist:
      return pendingConnectionDoesNotExistMessage;
    case DisconnectReason::DublicateUser:
      return dublicateUserMessage;
    case DisconnectReason::TableNotFound:
      return tableNotFoundMessage;
    case DisconnectReason::TableIsFull:
      return tableIsFullMessage;
    case DisconnectReason::TableRequirementsNotSatisfied:
      return tableRequirementsNotSatisfiedMessage;
    case DisconnectReason::TableTerminated:
      return tableTerminatedMessage;
    case DisconnectReason::Inactivity:
      return inactivityMessage;
    case DisconnectReason::InternalError:
      return internalErrorMessage;
    case DisconnectReason::InvalidCredentials:
      return invalidCredentialsMessage;
    case DisconnectReason::Banned:
      return bannedMessage;
    case DisconnectReason::ClientReject:
      return clientRejectMessage;
    default:
      return unknownReasonMessage;
  }
}

void DisconnectReasonPopup::Awake() {
  const DisconnectReason reason = StaticLinkingFields::disconnectReason;
  if (reason == DisconnectReason::Silent || reason == DisconnectReason::ManualDisconnect) {
    // The window may be active in the scene, so it is hidden explicitly when there is nothing to
    // tell.
    if (modalWindow) modalWindow->Hide();
    return;
  }
  Show(reason);
  // Consumed only after showing: a stored Inactivity is shown once, and the next popup to wake
  // finds Silent and stays hidden.
  StaticLinkingFields::disconnectReason = DisconnectReason::Silent;
}

void DisconnectReasonPopup::Show(DisconnectReason reason) {
  if (reason == DisconnectReason::Silent || reason == DisconnectReason::ManualDisconnect) return;
  if (reasonText) reasonText->SetText(MessageFor(reason));
  if (modalWindow) modalWindow->Show();
  StaticLinkingFields::disconnectReasonIsOnScreen = true;
  onScreen_ = true;
}

void DisconnectReasonPopup::Hide() {
  if (modalWindow) modalWindow->Hide();
  StaticLinkingFields::disconnectReasonIsOnScreen = false;
  onScreen_ = false;
}

void DisconnectReasonPopup::OnDestroy() {
  // A popup that is not showing leaves the shared flag alone, as another one may have set it.
  if (onScreen_) StaticLinkingFields::disconnectReasonIsOnScreen = false;
}
