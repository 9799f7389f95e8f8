/*
 * Synthesizes short sounds by adding tones and noise into one float buffer and converting the sum
 * to 16-bit samples. AddTone and AddNoise keep their generator's state in a lambda, which Mix
 * calls once per sample, in order, while it applies the envelope. Layers simply add up, so they
 * may overlap and pass 1 on the way; ToClip brings the whole mix into range at the end.
 */
#include "sounds/SampleBuffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sounds {

namespace {

// At 48000 samples a second this is 192 samples.
constexpr double kEdgeFade = 0.004;  // seconds

// A sine wave stepped sample by sample by rotating a phasor: no sine call per sample.
class Oscillator {
 public:
  Oscillator(double frequency, int sampleRate)
      : stepCos_(std::cos(2 * std::numbers::pi * frequency / sampleRate)), stepSin_(std::sin(2 * std::numbers::pi * frequency / sampleRate)) {}
  // The sine and cosine of the current phase; Advance moves one sample on.
  double Sine() const { return sin_; }
  double Cosine() const { return cos_; }
  void Advance() {
    // Held in a temporary because the next line still needs the old cosine.
    const double nextCos = cos_ * stepCos_ - sin_ * stepSin_;
    sin_ = sin_ * stepCos_ + cos_ * stepSin_;
    cos_ = nextCos;
  }

 private:
  double stepCos_;
  double stepSin_;
  double cos_ = 1;
  double sin_ = 0;
};

}  // namespace

// The 0.5 rounds to the nearest sample: 0.0002 seconds at 8000 Hz is 1.6 and gives 2. The rate is
// raised to at least 1 first, so divisions by it are defined.
SampleBuffer::SampleBuffer(int sampleRate, double seconds)
    : sampleRate_(std::max(1, sampleRate)), samples_(static_cast<std::size_t>(std::max(0.0, seconds) * sampleRate_ + 0.5), 0.0f) {}

template <class Source>
void SampleBuffer::Mix(double start, double duration, float amplitude, const Envelope& envelope, Source source) {
  const auto first = static_cast<std::size_t>(std::max(0.0, start) * sampleRate_);
  const auto count = static_cast<std::size_t>(std::max(0.0, duration) * sampleRate_);
  // A span that runs past the buffer is cut, and one that starts beyond its end adds nothing.
  const std::size_t last = std::min(samples_.size(), first + count);
  const double attackSamples = envelope.attack * sampleRate_;
  // Multiplied in once per sample, this falls by e over `decay` seconds: 0.03 seconds at 48000 Hz
  // is 1440 steps, after which about 37% is left.
  const double decayStep = envelope.decay > 0 ? std::exp(-1.0 / (envelope.decay * sampleRate_)) : 1.0;
  const double fadeSamples = kEdgeFade * sampleRate_;
  double decay = amplitude;
  for (std::size_t i = first; i < last; ++i) {
    const auto n = static_cast<double>(i - first);
    const double rise = attackSamples > 0 ? std::min(1.0, n / attackSamples) : 1.0;
    // With count 1000 and a fade of 192 samples, sample 904 has 96 to go and is halved.
    const double tail = std::min(1.0, (static_cast<double>(count) - n) / fadeSamples);
    samples_[i] += static_cast<float>(decay * rise * tail * source());
    decay *= decayStep;
  }
}

void SampleBuffer::AddTone(double start, double duration, double frequency, float amplitude, Envelope envelope, double tremolo) {
  Oscillator wave(frequency, sampleRate_);
  Oscillator pulse(tremolo, sampleRate_);
  Mix(start, duration, amplitude, envelope, [&] {
    // The factor swings between 1.0 and 0.2 and starts at 1.0, so tremolo does not soften the
    // attack.
    const double value = tremolo > 0 ? wave.Sine() * (0.6 + 0.4 * pulse.Cosine()) : wave.Sine();
    wave.Advance();
    pulse.Advance();
    return value;
  });
}

void SampleBuffer::AddNoise(double start, double duration, float amplitude, Envelope envelope, float brightness, std::uint32_t seed) {
  // Zero must be replaced: xorshift never leaves it, and the noise would be a constant -1.
  std::uint32_t state = seed != 0 ? seed : 0x9e3779b9u;
  double filtered = 0;
  const double smoothing = std::clamp(brightness, 0.01f, 1.0f);
  Mix(start, duration, amplitude, envelope, [&] {
    // xorshift32: cheap, and the same noise at every start.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps the 32-bit state onto the range from -1 to 1.
    const double white = static_cast<double>(state) / 2147483648.0 - 1.0;
    // A brightness of 0.35 moves 35% of the way to each new value, which dulls the high
    // frequencies.
    filtered += smoothing * (white - filtered);
    return filtered;
  });
}

std::unique_ptr<audio::AudioClip> SampleBuffer::ToClip(std::string name, float peak) const {
  float loudest = 0;
  for (float sample : samples_) loudest = std::max(loudest, std::abs(sample));
  // A silent buffer gets scale 0 instead of a division by zero. The cap of 0.99 puts the loudest
  // sample at 32439 at most, inside the 16-bit range.
  const float scale = loudest > 0 ? std::clamp(peak, 0.0f, 0.99f) / loudest : 0.0f;
  std::vector<std::int16_t> pcm(samples_.size());
  std::transform(samples_.begin(), samples_.end(), pcm.begin(),
                 [scale](float sample) { return static_cast<std::int16_t>(std::lround(sample * scale * 32767.0f)); });
  return std::make_unique<audio::AudioClip>(std::move(name), sampleRate_, std::move(pcm));
}

}  // namespace sounds
