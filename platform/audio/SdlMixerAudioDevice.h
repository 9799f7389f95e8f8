#pragma once

#include <memory>
#include <string>

#include "audio/AudioDevice.h"

namespace audio {

// The sound card, through SDL2_mixer. It opens the audio device at the first play; when no
// device can be opened (a machine without sound, CI) it logs one warning and stays silent:
// plays return voice 0 and the program goes on. One such device is open per process.
class SdlMixerAudioDevice final : public AudioDevice {
 public:
  struct Options {
    // SDL's audio driver to use ("dummy", "pulseaudio", ...); empty: SDL's own choice.
    std::string driver;
    int frequency = 44100;
    // How many voices can sound at once; a play beyond them is dropped.
    int voices = 32;
  };

  SdlMixerAudioDevice();
  explicit SdlMixerAudioDevice(Options options);
  ~SdlMixerAudioDevice() override;
  SdlMixerAudioDevice(const SdlMixerAudioDevice&) = delete;
  SdlMixerAudioDevice& operator=(const SdlMixerAudioDevice&) = delete;

  Voice Play(const AudioClip& clip) override;
  void Stop(Voice voice) override;

  // Opens the device now when it is not open yet; false when sound is unavailable.
  bool Open();
  bool isOpen() const;
  // Whether a voice is still sounding.
  bool IsSounding(Voice voice) const;

 private:
  struct Mixer;
  std::unique_ptr<Mixer> mixer_;
};

}  // namespace audio
