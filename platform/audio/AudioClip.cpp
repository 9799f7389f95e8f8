/*
 * Holds a clip's samples in one of two formats and reads them either raw or scaled. The
 * constructor chosen fixes which alternative the variant holds, and the other methods ask the
 * variant for it.
 */
#include "audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {
// Returned by reference when a clip holds the other format, so the caller gets an empty vector
// that outlives the call.
const std::vector<std::int16_t> kNoInt16;
const std::vector<float> kNoFloat;
}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<std::int16_t> samples)
    : engine::Asset(std::move(name)), sampleRate_(std::max(1, sampleRate)), samples_(std::move(samples)) {}

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : engine::Asset(std::move(name)), sampleRate_(std::max(1, sampleRate)), samples_(std::move(samples)) {}

AudioClip::SampleFormat AudioClip::format() const {
  return std::holds_alternative<std::vector<std::int16_t>>(samples_) ? SampleFormat::Int16 : SampleFormat::Float32;
}

std::size_t AudioClip::sampleCount() const {
  return std::visit([](const auto& samples) { return samples.size(); }, samples_);
}

float AudioClip::SampleAt(std::size_t index) const {
  if (index >= sampleCount()) return 0;
  // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
  if (const auto* pcm = std::get_if<std::vector<std::int16_t>>(&samples_)) return static_cast<float>((*pcm)[index]) / 32768.0f;
  const float value = std::get<std::vector<float>>(samples_)[index];
  // NaN is tested first because std::clamp would let it through.
  return std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

const std::vector<std::int16_t>& AudioClip::int16Samples() const {
  const auto* pcm = std::get_if<std::vector<std::int16_t>>(&samples_);
  return pcm != nullptr ? *pcm : kNoInt16;
}

const std::vector<float>& AudioClip::floatSamples() const {
  const auto* pcm = std::get_if<std::vector<float>>(&samples_);
  return pcm != nullptr ? *pcm : kNoFloat;
}

}  // namespace audio
