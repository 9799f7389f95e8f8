#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioClip.h"

namespace sounds {

// How a partial swells and fades: a linear rise over `attack` seconds, then an exponential
// fall by e every `decay` seconds (0: no fall), and a short fade at its very end so that
// nothing clicks.
struct Envelope {
  double attack = 0.002;
  double decay = 0;
};

// A mono buffer that the table's sounds are mixed into, then turned into a clip.
class SampleBuffer {
 public:
  SampleBuffer(int sampleRate, double seconds);

  int sampleRate() const { return sampleRate_; }
  double length() const { return static_cast<double>(samples_.size()) / sampleRate_; }

  // A sine partial of `frequency` Hz from `start` for `duration` seconds; a `tremolo` above 0
  // pulses its loudness that many times a second.
  void AddTone(double start, double duration, double frequency, float amplitude, Envelope envelope, double tremolo = 0);
  // White noise through a one-pole low-pass; `brightness` in (0, 1], 1 unfiltered. The seed
  // makes it the same at every start.
  void AddNoise(double start, double duration, float amplitude, Envelope envelope, float brightness, std::uint32_t seed);

  // Scales the mix so that its loudest sample is `peak` (below 1) and stores it as 16-bit PCM.
  std::unique_ptr<audio::AudioClip> ToClip(std::string name, float peak = 0.8f) const;

 private:
  // Adds `amplitude` x envelope x source() over the span; source() gives one sample a call.
  template <class Source>
  void Mix(double start, double duration, float amplitude, const Envelope& envelope, Source source);

  int sampleRate_;
  std::vector<float> samples_;
};

}  // namespace sounds
