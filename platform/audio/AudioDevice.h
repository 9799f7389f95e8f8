#pragma once

#include <cstdint>

#include "audio/AudioClip.h"

namespace audio {

// Where sounds are heard. Every play is a voice of its own, beside whatever plays already.
class AudioDevice {
 public:
  // Names one play of a clip; 0 names none (a silent device).
  using Voice = std::uint64_t;

  virtual ~AudioDevice() = default;

  // Starts the clip from its beginning; returns its voice, or 0 when nothing is heard.
  virtual Voice Play(const AudioClip& clip) = 0;
  // Stops one voice; a voice that has ended, or 0, is ignored.
  virtual void Stop(Voice voice) = 0;
};

}  // namespace audio
