/*
 * Plays one-shot effects and the countdown clip, skipping any source or clip that is not set.
 */
#include "Client/Poker/PokerSoundsManager.h"

void PokerSoundsManager::PlayOnce(const engine::Ref<audio::AudioClip>& clip) {
  if (generalAudioSource && clip) generalAudioSource->PlayOneShot(clip.get());
}

// Polled each frame, so the isPlaying test keeps a running countdown from restarting.
void PokerSoundsManager::UpdateCountdown(float timeToEnd) {
  if (countdownSource && !countdownSource->isPlaying() && timeToEnd < countdownStartTime) countdownSource->Play();
}

void PokerSoundsManager::StopCountdown() {
  if (countdownSource && countdownSource->isPlaying()) countdownSource->Stop();
}
