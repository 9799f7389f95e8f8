/*
 * Appends one record to a shared call list for each play and stop, which the counting methods then
 * scan by kind and clip name.
 */
#include "audio/RecordingAudioDevice.h"

#include <algorithm>

#include "engine/Runtime.h"

namespace audio {

RecordingAudioDevice::RecordingAudioDevice(Clock clock) : clock_(std::move(clock)) {}

double RecordingAudioDevice::Now() const {
  if (clock_) return clock_();
  return engine::Runtime::Exists() ? engine::Runtime::Current().clock().unscaledTime() : 0.0;
}

AudioDevice::Voice RecordingAudioDevice::Play(const AudioClip& clip) {
  // Incremented before use, so the first voice is 1; Clear does not reset the counter, so numbers
  // are not reused afterwards.
  const Voice voice = ++lastVoice_;
  calls_.push_back(Call{Call::Kind::Play, voice, clip.name(), &clip, Now()});
  return voice;
}

void RecordingAudioDevice::Stop(Voice voice) {
  // A stop names only a voice, so its clip comes from that voice's play record. After Clear, or
  // for an unknown voice, the stop is still recorded, with an empty name and a null clip.
  auto played = std::find_if(calls_.begin(), calls_.end(), [&](const Call& call) { return call.kind == Call::Kind::Play && call.voice == voice; });
  const bool known = played != calls_.end();
  calls_.push_back(Call{Call::Kind::Stop, voice, known ? played->clipName : std::string(), known ? played->clip : nullptr, Now()});
}

std::size_t RecordingAudioDevice::PlayCount(std::string_view clipName) const {
  return static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& call) {
    return call.kind == Call::Kind::Play && call.clipName == clipName;
  }));
}

std::size_t RecordingAudioDevice::StopCount() const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [](const Call& call) { return call.kind == Call::Kind::Stop; }));
}

}  // namespace audio
