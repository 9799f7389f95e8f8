/*
 * Finds or creates a runtime's audio component and builds its SDL2_mixer device lazily, so a
 * device set through UseDevice before the first device() call keeps the default from being made.
 */
#include "audio/AudioSystem.h"

#include "audio/SdlMixerAudioDevice.h"
#include "engine/GameObject.h"
#include "engine/KeptComponent.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace audio {

AudioSystem* AudioSystem::Find(engine::Runtime& runtime) { return engine::FindKeptComponent<AudioSystem>(runtime); }

AudioSystem& AudioSystem::Of(engine::Runtime& runtime) { return engine::KeptComponent<AudioSystem>(runtime, "AudioSystem"); }

AudioDevice& AudioSystem::device() {
  if (!device_) device_ = std::make_unique<SdlMixerAudioDevice>();
  return *device_;
}

}  // namespace audio
