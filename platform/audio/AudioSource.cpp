/*
 * Plays a preset clip as one tracked voice, and one-shot clips as voices it does not keep. Play
 * records the voice and the start time, isPlaying compares the elapsed time with the clip's
 * length, and Stop clears the voice and the flag.
 */
#include "audio/AudioSource.h"

#include "audio/AudioSystem.h"
#include "engine/Log.h"

namespace audio {

AudioDevice* AudioSource::Device() const { return &AudioSystem::Of(runtime()).device(); }

double AudioSource::Now() const { return runtime().clock().unscaledTime(); }

void AudioSource::SetClip(AudioClip* clip) {
  if (clip_.get() == clip) return;
  // Must come before the clip is replaced, since isPlaying measures against the current clip's
  // length.
  Stop();
  clip_ = clip;
}

void AudioSource::Play() {
  AudioClip* preset = clip_.get();
  if (preset == nullptr) return;
  if (!isActiveAndEnabled()) {
    engine::Log::Warning("An inactive audio source does not play: " + gameObject().name());
    return;
  }
  Stop();
  voice_ = Device()->Play(*preset);
  playing_ = true;
  startedAt_ = Now();
}

void AudioSource::Stop() {
  // A clip that has run out needs no stop; a runtime tearing down may have no system left.
  if (isPlaying() && voice_ != 0) {
    if (AudioSystem* system = AudioSystem::Find(runtime())) system->device().Stop(voice_);
  }
  // Cleared only after the check above, which reads both fields.
  playing_ = false;
  voice_ = 0;
}

bool AudioSource::isPlaying() const {
  const AudioClip* preset = clip_.get();
  return playing_ && preset != nullptr && Now() - startedAt_ < preset->length();
}

void AudioSource::PlayOneShot(const AudioClip* clip) {
  if (clip == nullptr || !clip->IsAlive()) return;
  if (!isActiveAndEnabled()) {
    engine::Log::Warning("An inactive audio source does not play: " + gameObject().name());
    return;
  }
  // The voice is dropped, so Stop does not end a one-shot.
  Device()->Play(*clip);
}

}  // namespace audio
