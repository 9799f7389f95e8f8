/*
 * Checks audio sources and clips without sound hardware: a recording device takes the place of the
 * output and keeps each play and stop with its voice, clip and time. A manual driver moves the
 * runtime's time, so a clip ends by stepped time and not by waiting. The source tests drive one
 * source and then compare the recorded calls, while the clip test reads lengths and samples
 * directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/AudioClip.h"
#include "audio/AudioSource.h"
#include "audio/AudioSystem.h"
#include "audio/RecordingAudioDevice.h"
#include "engine/Drivers.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {

using audio::AudioClip;
using Kind = audio::RecordingAudioDevice::Call::Kind;

// One second of a tone at 1000 samples a second.
std::unique_ptr<AudioClip> Clip(std::string name, double seconds = 1.0) {
  // The first 1000 is the rate, the last the value of each sample; 0.2 seconds gives 200 samples.
  return std::make_unique<AudioClip>(std::move(name), 1000, std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 1000), 1000));
}

class AudioSourceTest : public ::testing::Test {
 protected:
  // Declared first, because the driver and the device below are built on it.
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime, 0.1};
  // The audio system takes ownership of the device; the fixture keeps a reference to read its
  // calls.
  audio::RecordingAudioDevice& device = audio::AudioSystem::Of(runtime).UseDevice(std::make_unique<audio::RecordingAudioDevice>());
  audio::AudioSource& source = engine::CreateGameObject("sounds").AddComponent<audio::AudioSource>();
  std::unique_ptr<AudioClip> card = Clip("card", 0.2);
  std::unique_ptr<AudioClip> chips = Clip("chips", 0.3);
  std::unique_ptr<AudioClip> countdown = Clip("countdown", 1.0);
};

TEST_F(AudioSourceTest, OneShotsOverlapAndLeaveThePresetClipAlone) {
  source.PlayOneShot(card.get());
  source.PlayOneShot(card.get());
  source.PlayOneShot(chips.get());
  // A null clip reaches no device call, so five requests leave four records.
  source.PlayOneShot(nullptr);
  driver.Step(0.05);
  source.PlayOneShot(card.get());

  ASSERT_EQ(device.calls().size(), 4u);
  EXPECT_EQ(device.PlayCount("card"), 3u);
  EXPECT_EQ(device.PlayCount("chips"), 1u);
  EXPECT_EQ(device.StopCount(), 0u);
  EXPECT_NE(device.calls()[0].voice, device.calls()[1].voice);
  EXPECT_EQ(device.calls()[1].clip, card.get());
  EXPECT_DOUBLE_EQ(device.calls()[3].time, 0.05);
  // One-shots do not count as playing, even just after one has started.
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, ThePresetClipPlaysForItsLengthUntilStopped) {
  source.SetClip(countdown.get());
  EXPECT_FALSE(source.isPlaying());
  source.Play();
  EXPECT_TRUE(source.isPlaying());
  driver.Step(0.5);
  EXPECT_TRUE(source.isPlaying());
  driver.Step(0.5);
  EXPECT_FALSE(source.isPlaying());  // its second has passed
  source.Stop();                     // nothing left to stop: no call
  EXPECT_EQ(device.StopCount(), 0u);

  source.Play();
  driver.Step(0.3);
  source.Play();  // restarts: the running voice is stopped first
  driver.Step(0.2);
  source.Stop();
  EXPECT_FALSE(source.isPlaying());

  struct Expected {
    Kind kind;
    audio::AudioDevice::Voice voice;
    double time;
  };
  // The first voice runs out at 1.0 and so has no stop. The second starts there and is cut 0.3
  // later by the restart, and the third is stopped at 1.5.
  const std::vector<Expected> expected = {{Kind::Play, 1, 0.0}, {Kind::Play, 2, 1.0}, {Kind::Stop, 2, 1.3}, {Kind::Play, 3, 1.3}, {Kind::Stop, 3, 1.5}};
  ASSERT_EQ(device.calls().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(device.calls()[i].kind, expected[i].kind);
    EXPECT_EQ(device.calls()[i].voice, expected[i].voice);
    EXPECT_EQ(device.calls()[i].clipName, "countdown");
    EXPECT_NEAR(device.calls()[i].time, expected[i].time, 1e-9);
  }
}

TEST_F(AudioSourceTest, AnInactiveSourceIsSilentAndDisablingStopsIt) {
  source.SetClip(countdown.get());
  source.Play();
  source.gameObject().SetActive(false);
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(device.StopCount(), 1u);

  engine::LogCapture log;
  source.Play();
  source.PlayOneShot(card.get());
  EXPECT_EQ(log.Count("An inactive audio source does not play: sounds"), 2u);
  EXPECT_EQ(device.calls().size(), 2u);

  // An unloaded clip plays nothing.
  source.gameObject().SetActive(true);
  // The resources now own the clip and `card` is null, so the lines below use the loaded pointer.
  // The source is active again, so only the unloading can silence it.
  runtime.resources().Add("sounds/card", std::move(card));
  AudioClip* loaded = runtime.resources().Load<AudioClip>("sounds/card");
  source.SetClip(loaded);
  runtime.resources().Unload(*loaded);
  source.Play();
  source.PlayOneShot(loaded);
  EXPECT_EQ(device.calls().size(), 2u);
}

TEST(AudioClipTest, LengthAndSamplesInBothFormats) {
  // Four samples at 8000 a second last 0.0005 seconds. Samples are divided by 32768, so 16384
  // reads as 0.5, and an index past the end reads as 0.
  AudioClip pcm("pcm", 8000, std::vector<std::int16_t>{0, 16384, -32768, 32767});
  EXPECT_EQ(pcm.format(), AudioClip::SampleFormat::Int16);
  EXPECT_DOUBLE_EQ(pcm.length(), 0.0005);
  EXPECT_FLOAT_EQ(pcm.SampleAt(1), 0.5f);
  EXPECT_FLOAT_EQ(pcm.SampleAt(2), -1.0f);
  EXPECT_FLOAT_EQ(pcm.SampleAt(4), 0.0f);
  EXPECT_TRUE(pcm.floatSamples().empty());

  // Float samples outside -1 to 1 are clamped when read: 2.0 gives 1 and -3.0 gives -1.
  AudioClip wave("wave", 0, std::vector<float>{0.25f, 2.0f, -3.0f});
  EXPECT_EQ(wave.format(), AudioClip::SampleFormat::Float32);
  EXPECT_EQ(wave.sampleRate(), 1);  // a rate below 1 would divide by zero
  EXPECT_DOUBLE_EQ(wave.length(), 3.0);
  EXPECT_FLOAT_EQ(wave.SampleAt(0), 0.25f);
  EXPECT_FLOAT_EQ(wave.SampleAt(1), 1.0f);
  EXPECT_FLOAT_EQ(wave.SampleAt(2), -1.0f);
  EXPECT_EQ(wave.floatSamples().size(), 3u);
}

}  // namespace
