#pragma once

#include <memory>

#include "audio/AudioDevice.h"
#include "engine/Component.h"
#include "engine/Runtime.h"

namespace audio {

// The audio output of one runtime: the device every audio source plays on. It lives on an
// object kept across scene loads, made on first use; its device is the SDL2_mixer one unless
// another was set (tests set a recording device).
class AudioSystem final : public engine::Component {
 public:
  // The audio system of `runtime`, or nullptr before the first use.
  static AudioSystem* Find(engine::Runtime& runtime);
  // The audio system of `runtime`, made when it has none yet.
  static AudioSystem& Of(engine::Runtime& runtime);

  // The device; the SDL2_mixer device is made (not yet opened) on first use.
  AudioDevice& device();
  // Replaces the device; returns the new one.
  template <class Device>
  Device& UseDevice(std::unique_ptr<Device> device) {
    Device& used = *device;
    device_ = std::move(device);
    return used;
  }

 private:
  std::unique_ptr<AudioDevice> device_;
};

}  // namespace audio
