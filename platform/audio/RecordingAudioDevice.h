#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/AudioDevice.h"

namespace audio {

// A device for tests: it plays nothing and records every play and stop, with the clip and
// the time on its clock.
class RecordingAudioDevice final : public AudioDevice {
 public:
  using Clock = std::function<double()>;

  struct Call {
    enum class Kind { Play, Stop };
    Kind kind;
    Voice voice;
    std::string clipName;          // of the played clip; for a stop, the clip its voice played
    const AudioClip* clip;         // identity only; the clip may be gone
    double time;
  };

  // Without a clock, the current engine runtime's unscaled time (0 when there is none).
  explicit RecordingAudioDevice(Clock clock = {});

  Voice Play(const AudioClip& clip) override;
  void Stop(Voice voice) override;

  const std::vector<Call>& calls() const { return calls_; }
  // Plays of clips with this name.
  std::size_t PlayCount(std::string_view clipName) const;
  std::size_t StopCount() const;
  void Clear() { calls_.clear(); }

 private:
  double Now() const;

  Clock clock_;
  std::vector<Call> calls_;
  Voice lastVoice_ = 0;
};

}  // namespace audio
