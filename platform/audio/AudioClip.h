#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/Asset.h"

namespace audio {

// A sound among the application's resources: mono PCM samples, 16-bit or 32-bit float, at a
// sample rate. Immutable once made, so a device may keep what it converts from it.
class AudioClip final : public engine::Asset {
 public:
  enum class SampleFormat { Int16, Float32 };

  // A sample rate below 1 is taken as 1.
  AudioClip(std::string name, int sampleRate, std::vector<std::int16_t> samples);
  // Float samples are full scale at -1 and 1.
  AudioClip(std::string name, int sampleRate, std::vector<float> samples);

  SampleFormat format() const;
  int sampleRate() const { return sampleRate_; }
  std::size_t sampleCount() const;
  // In seconds.
  double length() const { return static_cast<double>(sampleCount()) / sampleRate_; }

  // One sample scaled to [-1, 1] (float samples are clamped); 0 past the end.
  float SampleAt(std::size_t index) const;
  // The samples as they are stored: empty when the clip holds the other format.
  const std::vector<std::int16_t>& int16Samples() const;
  const std::vector<float>& floatSamples() const;

 private:
  int sampleRate_;
  std::variant<std::vector<std::int16_t>, std::vector<float>> samples_;
};

}  // namespace audio
