/*
 * Checks the table's sounds by measuring their samples, with no audio device or listening
 * involved. The first test loads the registered clips from the resources and holds each to bounds
 * on length, loudness and its edge samples. The second takes the countdown straight from its
 * maker, measures it second by second and compares two makings sample for sample. Both rely on
 * Measure for the levels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/AudioClip.h"
#include "engine/Asset.h"
#include "sounds/TableSounds.h"

namespace {

using sounds::TableSounds;

// The loudest sample and the RMS of [from, to) seconds of a clip.
struct Level {
  float peak = 0;
  float rms = 0;
};
// Turns seconds into sample indexes, rounding down, and stops at the clip's end. At 1000 samples a
// second, 0 to 0.5 covers samples 0 to 499. An empty range gives zero for both levels.
Level Measure(const audio::AudioClip& clip, double from, double to) {
  const auto first = static_cast<std::size_t>(from * clip.sampleRate());
  const auto last = std::min(clip.sampleCount(), static_cast<std::size_t>(to * clip.sampleRate()));
  Level level;
  double sum = 0;
  for (std::size_t i = first; i < last; ++i) {
    const float sample = clip.SampleAt(i);
    level.peak = std::max(level.peak, std::abs(sample));
    sum += static_cast<double>(sample) * sample;
  }
  // Skips the division when the range holds no samples.
  if (last > first) level.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(last - first)));
  return level;
}

TEST(TableSoundsTest, FiveAudibleClipsUnderTheirPaths) {
  engine::Resources resources;
  TableSounds::Register(resources);
  struct Case {
    std::string_view path;
    double minLength;
    double maxLength;
  };
  const Case cases[] = {
      {TableSounds::kCardPath, 0.05, 0.5},  {TableSounds::kChipsPath, 0.1, 1.0},
      {TableSounds::kWinPath, 0.5, 3.0},    {TableSounds::kSwaraPath, 0.5, 3.0},
      {TableSounds::kCountdownPath, 5.4, 8.0},
  };
  // Counting the whole folder also catches a clip registered without a row in the table above.
  EXPECT_EQ(resources.LoadAll<audio::AudioClip>("sounds/").size(), 5u);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path));
    const auto* clip = resources.Load<audio::AudioClip>(c.path);
    ASSERT_NE(clip, nullptr);
    EXPECT_GE(clip->length(), c.minLength);
    EXPECT_LE(clip->length(), c.maxLength);
    const Level whole = Measure(*clip, 0, clip->length());
    EXPECT_GT(whole.peak, 0.5f);
    EXPECT_LT(whole.peak, 1.0f);  // scaled, never clipped
    EXPECT_GT(whole.rms, 0.01f);
    // No click at either edge.
    EXPECT_LT(std::abs(clip->SampleAt(0)), 0.05f);
    EXPECT_LT(std::abs(clip->SampleAt(clip->sampleCount() - 1)), 0.05f);
  }
}

TEST(TableSoundsTest, TheCountdownSoundsInEveryOneOfItsSecondsAndIsTheSameEachTime) {
  const auto countdown = TableSounds::Countdown();
  for (int second = 0; second < 5; ++second) {
    SCOPED_TRACE(second);
    // The windows are [0, 1) up to [4, 5), so a single missing tick fails under its own second.
    EXPECT_GT(Measure(*countdown, second, second + 1).peak, 0.3f);
  }
  EXPECT_GT(Measure(*countdown, 5.4, 5.8).peak, 0.3f);  // the closing tone
  EXPECT_LT(Measure(*countdown, 0, 0.39).peak, 0.01f);  // quiet until the first tick

  const auto again = TableSounds::Countdown();
  // Equal samples mean that nothing random or left over from an earlier call enters a clip.
  EXPECT_EQ(again->int16Samples(), countdown->int16Samples());
  EXPECT_EQ(TableSounds::Chips()->int16Samples(), TableSounds::Chips()->int16Samples());
}

}  // namespace
