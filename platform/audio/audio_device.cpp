// The sinks of the engine's mixer. The mixer itself (platform/engine/audio.cpp) knows
// nothing of SDL; the sink's thread calls Audio::Mix for each block it plays.
#include "platform/audio/audio_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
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

// The ALSA library prints its own complaints to stderr (a machine without a sound card
// gets dozens of lines of "ALSA lib …" before SDL reports the one failure we log). They
// go to the log as developer lines instead, each text once a run (the library repeats
// them for every device it looks at). SDL loads the library itself, so it is opened here
// only to set its error handler, and kept open so the handler stays in place.
extern "C" void AlsaComplaint(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
    va_end(args);
    std::string out = std::string("Audio: ALSA: ") + text;
    if (err != 0) out += std::string(" (") + std::strerror(err < 0 ? -err : err) + ")";
    if (file && function) out += std::string(" [") + file + ":" + std::to_string(line) + " " + function + "]";
    static std::mutex mu;
    static std::set<std::string> seen;
    {
        std::lock_guard lock(mu);
        if (seen.size() >= 256 || !seen.insert(out).second) return;
    }
    Log::Developer(LogLevel::Info, out);
}

void QuietAlsa() {
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (!set || set(&AlsaComplaint) != 0) {
            dlclose(alsa);
            return false;
        }
        return true;
    }();
    (void)done;
}

}  // namespace

bool AudioDevice::Open() {
    auto& s = State();
    std::lock_guard lock(s.mu);
    if (s.device) return true;
    s.StopSilent();
    QuietAlsa();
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
