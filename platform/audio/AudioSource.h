#pragma once

#include "audio/AudioClip.h"
#include "audio/AudioDevice.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace audio {

// A sound emitter in a scene. It plays one-shot clips, which may overlap each other, and a
// preset clip that it plays, stops and reports on. It plays on its runtime's AudioSystem.
//
// Whether the preset clip plays is counted on the engine's unscaled clock, by the clip's
// length: it plays from Play until the clip's length has passed or Stop is called, also on a
// silent device. Disabling or destroying the source stops it.
class AudioSource final : public engine::Component {
 public:
  // The preset clip; nullptr when none is set or it was unloaded.
  AudioClip* clip() const { return clip_.get(); }
  // Setting another clip stops the one that plays.
  void SetClip(AudioClip* clip);

  // Plays the preset clip from its start (restarting it when it plays); nothing without a clip.
  void Play();
  void Stop();
  bool isPlaying() const;

  // Plays `clip` once beside everything else; nullptr plays nothing.
  void PlayOneShot(const AudioClip* clip);

 protected:
  void OnDisable() override { Stop(); }

 private:
  AudioDevice* Device() const;
  double Now() const;

  engine::Ref<AudioClip> clip_;
  AudioDevice::Voice voice_ = 0;
  bool playing_ = false;
  double startedAt_ = 0;
};

}  // namespace audio
