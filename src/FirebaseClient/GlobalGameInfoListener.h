#pragma once

#include <optional>

#include "Core/GameVersion.h"
#include "FirebaseClient/FirebaseListenerBase.h"
#include "backend/Document.h"
#include "backend/Subscription.h"
#include "engine/Ref.h"
#include "ui/Text.h"
#include "uikit/ModalWindow.h"

// The minimum-version gate: watches global/general live and, when the running version is below
// its minClientVersion, fills in and shows a modal window that tells the user so. The label's
// text is the format: "{0}" stands for the running version and "{1}" for the minimum; a format
// that does not fill is logged and shown as it is. Once shown, the gate never hides the modal.
class GlobalGameInfoListener : public FirebaseListenerBase {
 public:
  // Scene settings.
  engine::Ref<uikit::ModalWindow> invalidGameVersionModal;
  engine::Ref<ui::Text> invalidGameVersionText;

  // The last minimum read; Undefined at first and after a value that did not parse.
  GameVersion MinClientVersion() const { return minClientVersion_; }

 protected:
  void AttachListeners() override;
  void DetachListeners() override;

 private:
  void OnGeneral(const backend::Document& snapshot);
  void ShowOutdated();

  GameVersion minClientVersion_ = GameVersion::Undefined;
  std::optional<backend::Subscription> generalListener_;
};
