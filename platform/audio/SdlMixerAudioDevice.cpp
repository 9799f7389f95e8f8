/*
 * Plays clips through SDL2_mixer, converting each to the opened device's format once and keeping
 * the result for later plays. A play opens the device if needed, finds or builds the clip's chunk,
 * starts it on a free channel and notes a new voice number against that channel. Stopping and
 * querying go the other way, from voice to channel. All of this state sits in Mixer, whose
 * destructor closes the device.
 */
#include "audio/SdlMixerAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/Log.h"
#include "engine/Ref.h"

namespace audio {

namespace {

// A clip converted to the device's format, with the mixer's chunk over those bytes.
struct ConvertedClip {
  const AudioClip* clip = nullptr;
  // Tests false once the clip is gone, which `clip` cannot show because it is only an address to
  // compare.
  engine::Ref<const AudioClip> alive;
  // The chunk points into these bytes instead of copying them, so they must live as long as it
  // does. Moving the entry keeps the vector's buffer, and so the pointer, valid.
  std::vector<Uint8> bytes;
  Mix_Chunk* chunk = nullptr;
};

}  // namespace

struct SdlMixerAudioDevice::Mixer {
  enum class State { Closed, Open, Unavailable };

  Options options;
  State state = State::Closed;
  // The format reported after opening, which can differ from the one requested; clips are
  // converted to these three values.
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  std::vector<ConvertedClip> clips;
  // Indexed by mixer channel: the last voice started there, or 0. Entries stay after a sound ends,
  // so ChannelOf also asks Mix_Playing.
  std::vector<Voice> voiceOnChannel;
  Voice lastVoice = 0;

  ~Mixer() { Close(); }

  bool Open() {
    // A failed attempt leaves the state Unavailable, so later plays return here without trying or
    // logging again.
    if (state != State::Closed) return state == State::Open;
    const char* previousDriver = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    // Copied because setting the hint below can invalidate the string SDL returned.
    const std::string restore = previousDriver != nullptr ? previousDriver : "";
    if (!options.driver.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, options.driver.c_str());
    const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The driver hint matters only while the audio subsystem starts, so it is put back whether or
    // not that succeeded.
    if (!options.driver.empty()) {
      if (previousDriver != nullptr) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, restore.c_str());
      } else {
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
      }
    }
    if (!initialised) return Fail();
    if (Mix_OpenAudio(options.frequency, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return Fail();
    }
    Mix_QuerySpec(&frequency, &format, &channels);
    // Asks for at least one channel even when `voices` is 0 or negative, and sizes the table by
    // the number the mixer really allocated.
    voiceOnChannel.assign(static_cast<std::size_t>(Mix_AllocateChannels(std::max(1, options.voices))), 0);
    state = State::Open;
    return true;
  }

  bool Fail() {
    engine::Log::Warning(std::string("Sound is off: no audio device could be opened (") + SDL_GetError() + ")");
    state = State::Unavailable;
    return false;
  }

  void Close() {
    if (state != State::Open) return;
    // Order matters: playback stops before the chunks are freed and their bytes released, and both
    // happen before the mixer closes.
    Mix_HaltChannel(-1);
    for (ConvertedClip& converted : clips) Mix_FreeChunk(converted.chunk);
    clips.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    state = State::Closed;
  }

  // Drops the conversions of clips that are gone, silencing whatever still plays them.
  void ForgetDeadClips() {
    std::erase_if(clips, [this](ConvertedClip& converted) {
      if (converted.alive) return false;
      for (std::size_t channel = 0; channel < voiceOnChannel.size(); ++channel) {
        if (Mix_GetChunk(static_cast<int>(channel)) == converted.chunk) Mix_HaltChannel(static_cast<int>(channel));
      }
      Mix_FreeChunk(converted.chunk);
      return true;
    });
  }

  Mix_Chunk* ChunkFor(const AudioClip& clip) {
    // Must run before the lookup: a new clip may sit at a destroyed clip's address and would
    // otherwise be given the old sound.
    ForgetDeadClips();
    for (const ConvertedClip& converted : clips) {
      if (converted.clip == &clip) return converted.chunk;
    }
    const bool isFloat = clip.format() == AudioClip::SampleFormat::Float32;
    const Uint16 sourceFormat = isFloat ? AUDIO_F32SYS : AUDIO_S16SYS;
    const std::size_t sampleBytes = isFloat ? sizeof(float) : sizeof(std::int16_t);
    const void* source = isFloat ? static_cast<const void*>(clip.floatSamples().data()) : static_cast<const void*>(clip.int16Samples().data());
    const std::size_t sourceBytes = clip.sampleCount() * sampleBytes;
    // The cap of 134,217,727 bytes keeps the length within an int and leaves room for it to grow
    // sixteenfold.
    if (sourceBytes == 0 || sourceBytes > static_cast<std::size_t>(INT32_MAX / 16)) return nullptr;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, sourceFormat, 1, clip.sampleRate(), format, static_cast<Uint8>(channels), frequency) < 0) return nullptr;
    ConvertedClip converted{&clip, engine::Ref<const AudioClip>(&clip), {}, nullptr};
    cvt.len = static_cast<int>(sourceBytes);
    // SDL converts in place, so the buffer needs room for the largest stage. For example, 1,000
    // bytes of 16-bit mono at 22,050 Hz become about 4,000 as 16-bit stereo at 44,100 Hz.
    converted.bytes.resize(sourceBytes * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(converted.bytes.data(), source, sourceBytes);
    cvt.buf = converted.bytes.data();
    if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0) return nullptr;
    converted.bytes.resize(static_cast<std::size_t>(cvt.needed != 0 ? cvt.len_cvt : cvt.len));
    converted.chunk = Mix_QuickLoad_RAW(converted.bytes.data(), static_cast<Uint32>(converted.bytes.size()));
    if (converted.chunk == nullptr) return nullptr;
    clips.push_back(std::move(converted));
    return clips.back().chunk;
  }

  int ChannelOf(Voice voice) const {
    if (voice == 0) return -1;
    // If voice 5 played on channel 0 and voice 9 has since taken that channel, 5 is no longer
    // found, so stopping it cannot cut off 9.
    auto found = std::find(voiceOnChannel.begin(), voiceOnChannel.end(), voice);
    if (found == voiceOnChannel.end()) return -1;
    const int channel = static_cast<int>(found - voiceOnChannel.begin());
    return Mix_Playing(channel) != 0 ? channel : -1;
  }
};

SdlMixerAudioDevice::SdlMixerAudioDevice() : SdlMixerAudioDevice(Options{}) {}

SdlMixerAudioDevice::SdlMixerAudioDevice(Options options) : mixer_(std::make_unique<Mixer>()) { mixer_->options = std::move(options); }

SdlMixerAudioDevice::~SdlMixerAudioDevice() = default;

bool SdlMixerAudioDevice::Open() { return mixer_->Open(); }

bool SdlMixerAudioDevice::isOpen() const { return mixer_->state == Mixer::State::Open; }

AudioDevice::Voice SdlMixerAudioDevice::Play(const AudioClip& clip) {
  if (!mixer_->Open()) return 0;
  Mix_Chunk* chunk = mixer_->ChunkFor(clip);
  if (chunk == nullptr) return 0;
  // Channel -1 asks for any free one; when all are busy the call returns -1 and the play yields
  // voice 0.
  const int channel = Mix_PlayChannel(-1, chunk, 0);
  if (channel < 0 || static_cast<std::size_t>(channel) >= mixer_->voiceOnChannel.size()) return 0;
  const Voice voice = ++mixer_->lastVoice;
  mixer_->voiceOnChannel[static_cast<std::size_t>(channel)] = voice;
  return voice;
}

void SdlMixerAudioDevice::Stop(Voice voice) {
  if (!isOpen()) return;
  const int channel = mixer_->ChannelOf(voice);
  if (channel >= 0) Mix_HaltChannel(channel);
}

bool SdlMixerAudioDevice::IsSounding(Voice voice) const { return isOpen() && mixer_->ChannelOf(voice) >= 0; }

}  // namespace audio
