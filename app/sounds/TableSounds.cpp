/*
 * Composes the table's sounds from tones and noise bursts and registers them as clips under fixed
 * resource paths. Each builder sizes a SampleBuffer, layers sounds at offsets in seconds and ends
 * with ToClip. Since ToClip rescales the mix, the amplitudes matter only relative to each other
 * within one sound; the peak passed at the end sets the clip's level. The noise seeds are
 * constants, so the clips come out the same at every start.
 */
#include "sounds/TableSounds.h"

#include <string>

#include "sounds/SampleBuffer.h"

namespace sounds {

std::unique_ptr<audio::AudioClip> TableSounds::CardDealt() {
  SampleBuffer buffer(kSampleRate, 0.16);
  // The braces are an Envelope: attack, then decay, in seconds. The low tone below gives the
  // muffled noise some body.
  buffer.AddNoise(0, 0.16, 1.0f, {0.002, 0.03}, 0.35f, 0xC0FFEEu);
  buffer.AddTone(0, 0.1, 180, 0.4f, {0.001, 0.02});
  return buffer.ToClip("card", 0.7f);
}

std::unique_ptr<audio::AudioClip> TableSounds::Chips() {
  struct Clink {
    double at;
    double low;
    double high;
  };
  // Gaps of 55, 60 and 75 ms keep the clinks from sounding mechanical. The last starts at 0.19 and
  // rings for 0.16, so it ends at 0.35, within the buffer's 0.36 seconds.
  const Clink clinks[] = {{0.0, 2650, 4120}, {0.055, 2890, 4470}, {0.115, 2510, 3930}, {0.19, 3050, 4710}};
  SampleBuffer buffer(kSampleRate, 0.36);
  std::uint32_t seed = 17;
  for (const Clink& clink : clinks) {
    buffer.AddTone(clink.at, 0.16, clink.low, 0.6f, {0.001, 0.025});
    buffer.AddTone(clink.at, 0.12, clink.high, 0.35f, {0.001, 0.018});
    // A new seed for each clink, 17 to 20, so the bursts differ.
    buffer.AddNoise(clink.at, 0.02, 0.3f, {0.0005, 0.004}, 0.8f, seed++);
  }
  return buffer.ToClip("chips", 0.75f);
}

namespace {

// A bell-like note: the fundamental with two softer overtones.
void AddNote(SampleBuffer& buffer, double at, double duration, double frequency, float amplitude, double decay, double tremolo = 0) {
  const Envelope envelope{0.006, decay};
  buffer.AddTone(at, duration, frequency, amplitude, envelope, tremolo);
  // Overtones die sooner than the fundamental, so the note mellows as it rings: a decay of 0.45
  // becomes 0.27 here and 0.18 for the third harmonic.
  buffer.AddTone(at, duration, frequency * 2, amplitude * 0.3f, {0.006, decay * 0.6}, tremolo);
  buffer.AddTone(at, duration, frequency * 3, amplitude * 0.12f, {0.006, decay * 0.4}, tremolo);
}

}  // namespace

std::unique_ptr<audio::AudioClip> TableSounds::Win() {
  const double notes[] = {523.25, 659.25, 783.99, 1046.5};  // C, E, G, C
  SampleBuffer buffer(kSampleRate, 1.3);
  for (int i = 0; i < 4; ++i) {
    // Each note rings to the end of the buffer: the last starts at 0.36 and lasts 0.94 seconds. It
    // is also louder and decays more slowly, which closes the run.
    const double at = 0.12 * i;
    AddNote(buffer, at, 1.3 - at, notes[i], i == 3 ? 0.8f : 0.55f, i == 3 ? 0.45 : 0.25);
  }
  return buffer.ToClip("win", 0.8f);
}

std::unique_ptr<audio::AudioClip> TableSounds::Swara() {
  const double notes[] = {440.0, 523.25, 622.25};  // A, C, E flat
  SampleBuffer buffer(kSampleRate, 1.4);
  for (int i = 0; i < 3; ++i) {
    const double at = 0.16 * i;
    // The 7.5 Hz tremolo makes these notes quiver, unlike those of Win.
    AddNote(buffer, at, 1.4 - at, notes[i], 0.5f, 0.5, 7.5);
  }
  return buffer.ToClip("swara", 0.75f);
}

std::unique_ptr<audio::AudioClip> TableSounds::Countdown() {
  SampleBuffer buffer(kSampleRate, 5.8);
  for (int second = 0; second < 5; ++second) {
    // Ticks fall at 0.4, 1.4 and 2.4 seconds at 1000 Hz, then at 3.4 and 4.4 at 1500 Hz.
    const bool urgent = second >= 3;
    const double at = 0.4 + second;
    buffer.AddTone(at, 0.06, urgent ? 1500 : 1000, 0.7f, {0.001, 0.015});
    buffer.AddNoise(at, 0.01, 0.2f, {0.0005, 0.003}, 0.9f, 101u + static_cast<std::uint32_t>(second));
  }
  // The closing chord comes one second after the last tick and ends at 5.8, exactly the buffer's
  // length; a longer one would be cut.
  buffer.AddTone(5.4, 0.4, 440, 0.6f, {0.004, 0.15});
  buffer.AddTone(5.4, 0.4, 660, 0.4f, {0.004, 0.12});
  return buffer.ToClip("countdown", 0.7f);
}

// All the synthesis happens during this call, so its cost falls here and not at the first
// playback.
void TableSounds::Register(engine::Resources& resources) {
  resources.Add(std::string(kCardPath), CardDealt());
  resources.Add(std::string(kChipsPath), Chips());
  resources.Add(std::string(kWinPath), Win());
  resources.Add(std::string(kSwaraPath), Swara());
  resources.Add(std::string(kCountdownPath), Countdown());
}

}  // namespace sounds
