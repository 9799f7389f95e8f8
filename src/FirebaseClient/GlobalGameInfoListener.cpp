/*
 * Listens to one document and compares the running version with the minimum stored there. Each
 * snapshot passes through OnGeneral, which updates the minimum and calls ShowOutdated when the
 * running version is lower. The base class attaches the listener again after a fault and stops it
 * on sign-out or destruction.
 */
#include "FirebaseClient/GlobalGameInfoListener.h"

#include <array>
#include <string>

#include "Core/CompositeFormat.h"
#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "engine/Log.h"

void GlobalGameInfoListener::AttachListeners() {
  // The base also calls this after a fault, so the old registration must go first or two listeners
  // would report to the same screen.
  DetachListeners();
  backend::Documents* db = FirebaseIntegration::Db();
  if (db == nullptr) return;
  generalListener_ = db->Collection("global").Doc("general").Listen([self = engine::Ref<GlobalGameInfoListener>(this)](const backend::Document& snapshot) {
    if (self) self->OnGeneral(snapshot);
  });
  WatchListener(*generalListener_);
}

void GlobalGameInfoListener::DetachListeners() {
  if (generalListener_) generalListener_->Stop();
  generalListener_.reset();
}

void GlobalGameInfoListener::OnGeneral(const backend::Document& snapshot) {
  // A missing document sets no minimum and leaves the last one read in force.
  if (!snapshot.exists()) return;
  // A document without the field reads as an empty text: unparsable, logged like any other.
  const backend::Value* stored = snapshot.Find("minClientVersion");
  const std::string text = stored != nullptr ? stored->ToText() : std::string();
  GameVersion minimum = GameVersion::Undefined;
  if (!GameVersion::TryParseGameVersion(text, minimum)) {
    engine::Log::Error("Can't parse min client version: " + text);
    // Forgets any earlier minimum, so a text that does not parse blocks nobody.
    minClientVersion_ = GameVersion::Undefined;
    return;
  }
  minClientVersion_ = minimum;
  const GameVersion running = StaticLinkingFields::gameVersion;
  // An undefined running version is not judged, and one equal to the minimum passes.
  if (running != GameVersion::Undefined && running < minClientVersion_) ShowOutdated();
}

void GlobalGameInfoListener::ShowOutdated() {
  if (ui::Text* label = invalidGameVersionText.get()) {
    const std::array<std::string, 2> arguments{StaticLinkingFields::gameVersion.ToString(), minClientVersion_.ToString()};
    if (std::optional<std::string> filled = CompositeFormat::Apply(label->text(), arguments)) {
      label->SetText(*filled);
    } else {
      engine::Log::Error("The version message is not a valid format: " + label->text());
    }
  }
  // Shown even without a label or with a bad format, so the user is told in any case.
  if (invalidGameVersionModal) invalidGameVersionModal->Show();
}
