// The sinks of the engine's mixer. The mixer itself (platform/engine/audio.cpp) knows
// nothing of SDL; the sink's thread calls Audio::Mix for each block it plays.
#include "platform/audio/audio_device.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/log.h"
#include "platform/engine/audio.h"

namespace eng {
namespace {

constexpr int kOutputRate = Audio::kOutputRate;

struct SinkState {
    // Every field is guarded by `mu` (never taken inside Mix).
    std::mutex mu;
    SDL_AudioDeviceID device = 0;
    std::thread silent;
    std::mutex silentMu;
    std::condition_variable silentWake;
    bool silentStop = false;

    // The mixer's own state must outlive the sink that pulls from it: touching it here
    // makes it complete its construction first, so it is destroyed after this one.
    SinkState() { (void)Audio::MasterVolume(); }
    ~SinkState() {
        StopSilent();
        if (device) SDL_CloseAudioDevice(device);
    }

    void StartSilent() {
        if (silent.joinable()) return;
        {
            std::lock_guard lock(silentMu);
            silentStop = false;
        }
        silent = std::thread([this] { SilentLoop(); });
    }
    void StopSilent() {
        if (!silent.joinable()) return;
        {
            std::lock_guard lock(silentMu);
            silentStop = true;
        }
        silentWake.notify_all();
        silent.join();
    }
    void SilentLoop() {
        using Clock = std::chrono::steady_clock;
        constexpr int kBlock = kOutputRate / 100;  // 10 ms
        int16_t buffer[kBlock * 2];
        auto next = Clock::now();
        std::unique_lock lock(silentMu);
        while (!silentStop) {
            next += std::chrono::milliseconds(10);
            if (silentWake.wait_until(lock, next, [this] { return silentStop; })) break;
            lock.unlock();
            Audio::Mix(buffer, kBlock);
            lock.lock();
        }
    }
};

SinkState& State() {
    static SinkState s;
    return s;
}

void SDLCALL DeviceCallback(void*, Uint8* stream, int len) {
    Audio::Mix(reinterpret_cast<int16_t*>(stream), len / int(2 * sizeof(int16_t)));
}

}  // namespace

bool AudioDevice::Open() {
    auto& s = State();
    std::lock_guard lock(s.mu);
    if (s.device) return true;
    s.StopSilent();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("Audio: no audio system (") + SDL_GetError() + "); sound goes to a silent sink");
        s.StartSilent();
        return false;
    }
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = DeviceCallback;
    // No allowed changes: SDL converts our 44.1 kHz stereo int16 to whatever the device wants.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!s.device) {
        Log::Warning(std::string("Audio: cannot open an audio device (") + SDL_GetError() + "); sound goes to a silent sink");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.StartSilent();
        return false;
    }
    SDL_PauseAudioDevice(s.device, 0);
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::Info(std::string("Audio: playing through the ") + (driver ? driver : "default") + " audio device");
    return true;
}

void AudioDevice::Close() {
    auto& s = State();
    std::lock_guard lock(s.mu);
    s.StopSilent();
    if (s.device) {
        SDL_CloseAudioDevice(s.device);  // waits for a running callback
        s.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

}  // namespace eng
