#include "platform/SoundDevice.h"

#include "platform/SdlVideo.h"

#include <SDL.h>

#include <algorithm>

namespace ruvo::platform {

SoundDevice::SoundDevice(uint32_t periodFrames)
    : m_mixer(std::make_shared<SoundMixer>(OutputRate, periodFrames))
{
}

SoundDevice::~SoundDevice() = default;

std::shared_ptr<MixerBuffer> SoundDevice::createBuffer(const PcmWaveFormat& format, uint32_t bytes, uint32_t flags)
{
    return m_mixer->createBuffer(format, bytes, flags);
}

namespace {

class SdlSoundDevice final : public SoundDevice {
public:
    explicit SdlSoundDevice(uint32_t periodFrames)
        : SoundDevice(periodFrames)
    {
    }

    ~SdlSoundDevice() override
    {
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    static void callback(void* user, Uint8* stream, int length)
    {
        auto* mixer = static_cast<SoundMixer*>(user);
        mixer->mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
    }

    SDL_AudioDeviceID m_device { 0 };
};

}

std::shared_ptr<SoundDevice> openSdlSoundDevice()
{
    if (!initSdlSubSystem(SDL_INIT_AUDIO))
        return nullptr;
    // 2048 frames (46 ms) per callback: the audio thread wakes about 22 times a second, which is
    // most of what playing music costs while the game waits, and a sound still starts well within
    // a tenth of a second.
    constexpr uint32_t periodFrames = 2048;
    auto device = std::make_shared<SdlSoundDevice>(periodFrames);
    SDL_AudioSpec want {};
    want.freq = SoundDevice::OutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = periodFrames;
    want.callback = &SdlSoundDevice::callback;
    want.userdata = &device->mixer();
    SDL_AudioSpec have {};
    // SDL converts from our format when the output differs, so the mixer always sees 44.1 kHz stereo.
    device->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->m_device == 0)
        return nullptr; // the destructor balances SDL_InitSubSystem
    SDL_PauseAudioDevice(device->m_device, 0);
    return device;
}

VirtualSoundDevice::VirtualSoundDevice(uint32_t periodFrames)
    : SoundDevice(periodFrames)
    , m_period(size_t { std::max<uint32_t>(periodFrames, 1) } * 2)
{
}

void VirtualSoundDevice::advance(uint32_t frames)
{
    const uint32_t period = m_mixer->periodFrames();
    while (frames > 0) {
        const uint32_t n = std::min(frames, period);
        m_mixer->mix(m_period.data(), n);
        if (m_recording)
            m_output.insert(m_output.end(), m_period.begin(), m_period.begin() + size_t { n } * 2);
        frames -= n;
    }
}

}
