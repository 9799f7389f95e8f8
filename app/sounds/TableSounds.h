#pragma once

#include <memory>
#include <string_view>

#include "audio/AudioClip.h"
#include "engine/Asset.h"

namespace sounds {

// The table's five sound effects, synthesized at start-up (a few milliseconds) and
// registered among the application's resources under these paths.
class TableSounds {
 public:
  static constexpr std::string_view kCardPath = "sounds/card";
  static constexpr std::string_view kChipsPath = "sounds/chips";
  static constexpr std::string_view kWinPath = "sounds/win";
  static constexpr std::string_view kSwaraPath = "sounds/swara";
  static constexpr std::string_view kCountdownPath = "sounds/countdown";
  static constexpr int kSampleRate = 22050;

  // A card flicked onto the table.
  static std::unique_ptr<audio::AudioClip> CardDealt();
  // A few chips clinking onto a stack.
  static std::unique_ptr<audio::AudioClip> Chips();
  // A bright rising arpeggio.
  static std::unique_ptr<audio::AudioClip> Win();
  // Three pulsing notes rising in minor thirds: a tie, and a re-game to come.
  static std::unique_ptr<audio::AudioClip> Swara();
  // The turn countdown, 5.8 seconds: a tick at each of the last five whole seconds of a turn
  // started 5.4 seconds before its end (the last two higher), and a closing tone at 5.4 seconds.
  static std::unique_ptr<audio::AudioClip> Countdown();

  // Builds the five clips and registers them in `resources` under the paths above.
  static void Register(engine::Resources& resources);
};

}  // namespace sounds
