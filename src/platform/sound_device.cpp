// The output device on SDL2 audio: SDL converts our 44100 Hz stereo 16-bit
// stream to whatever the hardware takes, so the mixer always produces the
// same format.
#include "platform/sound.h"

#include <SDL.h>

#if QR_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace platform::sound {

namespace {
// 1024 frames: about 23 ms per callback, short against the 300 ms refills.
constexpr Uint16 DEVICE_FRAMES = 1024;

#if QR_HAVE_ALSA
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

// While SDL probes for an output, ALSA reports every card it cannot find on
// standard error — a page of it on a machine without sound. The caller says
// so in one line of its own instead. ALSA's own reporting comes back once
// the device is open, so later trouble with a real card still shows.
class CQuietProbe {
public:
#if QR_HAVE_ALSA
    CQuietProbe() { snd_lib_error_set_handler(&IgnoreAlsaError); }
    ~CQuietProbe() { snd_lib_error_set_handler(nullptr); }
#endif
    CQuietProbe(const CQuietProbe&) = delete;
    CQuietProbe& operator=(const CQuietProbe&) = delete;
};

}  // namespace

std::unique_ptr<CDevice> CDevice::Open() {
    CQuietProbe quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    std::unique_ptr<CDevice> device(new CDevice());
    device->m_mixer = CMixer::Create();

    SDL_AudioSpec want{};
    want.freq = static_cast<int>(OUTPUT_FORMAT.m_samplesPerSec);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(OUTPUT_FORMAT.m_channels);
    want.samples = DEVICE_FRAMES;
    want.callback = &CDevice::Callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->m_deviceId = id;
    SDL_PauseAudioDevice(id, 0);
    return device;
}

CDevice::~CDevice() {
    // Closing waits for a running callback, so the mixer is not in use after it.
    SDL_CloseAudioDevice(m_deviceId);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void RaiseStreamingThreadPriority() {
    // SDL asks the kernel for a higher priority of this thread, or the
    // desktop's real-time broker where the process may not raise it itself.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
}

void CDevice::Callback(void* device, std::uint8_t* stream, int length) {
    auto* self = static_cast<CDevice*>(device);
    self->m_mixer->Mix(reinterpret_cast<std::int16_t*>(stream),
                       static_cast<std::size_t>(length) / OUTPUT_FORMAT.m_blockAlign);
}

}  // namespace platform::sound
