#pragma once

#include "audio/AudioClip.h"
#include "audio/AudioSource.h"
#include "engine/Component.h"
#include "engine/Ref.h"

// The table's sounds: the effects on one shared source (they may overlap) and the local
// player's turn countdown on a source of its own, started when less than countdownStartTime
// seconds of his turn are left.
class PokerSoundsManager : public engine::Component {
 public:
  engine::Ref<audio::AudioSource> generalAudioSource;
  // Its clip is the countdown.
  engine::Ref<audio::AudioSource> countdownSource;
  float countdownStartTime = 5.4f;
  engine::Ref<audio::AudioClip> cardGiveSound;
  engine::Ref<audio::AudioClip> chipSound;
  engine::Ref<audio::AudioClip> winSound;
  engine::Ref<audio::AudioClip> swaraSound;

  void PlayCardGiveSound() { PlayOnce(cardGiveSound); }
  void PlayChipSound() { PlayOnce(chipSound); }
  void PlayWinSound() { PlayOnce(winSound); }
  void PlaySwaraSound() { PlayOnce(swaraSound); }

  // Each frame of the local player's turn, with the seconds left (negative once overdue).
  void UpdateCountdown(float timeToEnd);
  void StopCountdown();

 private:
  void PlayOnce(const engine::Ref<audio::AudioClip>& clip);
};
