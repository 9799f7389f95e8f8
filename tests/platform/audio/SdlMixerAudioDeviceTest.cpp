/*
 * Tries the audio device with two drivers: a name that cannot be opened, where playing a clip
 * returns voice id 0, and the dummy driver, where voices overlap and are stopped by id.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/AudioClip.h"
#include "audio/SdlMixerAudioDevice.h"
#include "engine/Log.h"

namespace {

using audio::AudioClip;
using audio::SdlMixerAudioDevice;

TEST(SdlMixerAudioDeviceTest, WithoutADeviceItWarnsOnceAndStaysSilent) {
  engine::LogCapture log;
  SdlMixerAudioDevice device(SdlMixerAudioDevice::Options{.driver = "no-such-driver"});
  // 2205 samples at 22050 per second last a tenth of a second. Both plays below fail, yet the log
  // may hold a single warning, so it must not be repeated for each sound.
  AudioClip clip("beep", 22050, std::vector<std::int16_t>(2205, 1000));
  EXPECT_EQ(device.Play(clip), 0u);
  EXPECT_EQ(device.Play(clip), 0u);
  device.Stop(0);
  EXPECT_FALSE(device.isOpen());
  EXPECT_EQ(log.Count("Sound is off: no audio device could be opened"), 1u);
}

TEST(SdlMixerAudioDeviceTest, PlaysOverlappingVoicesAndStopsOne) {
  SdlMixerAudioDevice device(SdlMixerAudioDevice::Options{.driver = "dummy"});
  ASSERT_TRUE(device.Open());
  // Long enough to sound through the test; mono at rates the device converts from.
  AudioClip pcm("pcm", 22050, std::vector<std::int16_t>(22050 * 10, 1000));
  AudioClip wave("wave", 48000, std::vector<float>(48000 * 10, 0.1f));
  const auto first = device.Play(pcm);
  const auto second = device.Play(pcm);
  const auto third = device.Play(wave);
  EXPECT_NE(first, 0u);
  // One clip played twice gets two ids, which is what lets the first voice be stopped while the
  // second goes on.
  EXPECT_NE(first, second);
  EXPECT_NE(third, 0u);
  EXPECT_TRUE(device.IsSounding(first));
  EXPECT_TRUE(device.IsSounding(second));

  device.Stop(first);
  EXPECT_FALSE(device.IsSounding(first));
  EXPECT_TRUE(device.IsSounding(second));
  device.Stop(first);  // again: harmless
  EXPECT_TRUE(device.IsSounding(third));
}

}  // namespace
