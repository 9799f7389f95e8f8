#pragma once

#include <string>

#include "Core/DisconnectReason.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Text.h"
#include "uikit/ModalWindow.h"

// Shows once, when its scene starts, why the last table connection ended: the text of the
// reason stored in StaticLinkingFields::disconnectReason, in a modal window. Showing consumes
// the reason (it becomes Silent) and marks the popup as on screen until Hide or its destruction. Silent and
// ManualDisconnect show nothing and leave the stored reason as it is. A join refused before it
// left the scene (Show) uses the same window and texts.
class DisconnectReasonPopup : public engine::Component {
 public:
  // Scene settings.
  engine::Ref<uikit::ModalWindow> modalWindow;
  engine::Ref<ui::Text> reasonText;
  std::string unknownReasonMessage;  // Unknown and any reason without a text of its own
  std::string pendingConnectionDoesNotExistMessage;
  std::string tableNotFoundMessage;
  std::string tableIsFullMessage;
  std::string dublicateUserMessage;
  std::string tableRequirementsNotSatisfiedMessage;
  std::string tableTerminatedMessage;
  std::string inactivityMessage;
  std::string internalErrorMessage;
  std::string invalidCredentialsMessage;
  std::string bannedMessage;
  std::string clientRejectMessage;

  // Bound to the popup's close control.
  void Hide();
  // Shows the text of `reason` now, as if a connection had just ended with it (Silent and
  // ManualDisconnect show nothing); the stored reason is left as it is.
  void Show(DisconnectReason reason);
  // The text shown for a reason.
  const std::string& MessageFor(DisconnectReason reason) const;

 protected:
  void Awake() override;
  // A popup that goes with its scene while shown is off the screen too.
  void OnDestroy() override;

 private:
  bool onScreen_ = false;
};
