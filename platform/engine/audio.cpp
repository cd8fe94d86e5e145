// The mixer (voices summed to stereo int16 at 44.1 kHz, scaled by the master volume),
// audio sources, the play history and WAV loading. The sinks that pull the mix (the SDL2
// device or the silent fallback) live in platform/audio.
//
// The logic thread starts and stops voices while the sink's thread mixes: every mixer
// field is behind one mutex, held for one Mix call (a few hundred microseconds at most).
#include "platform/engine/audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/base/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/time.h"

namespace eng {
namespace {

// Loads WAV files into clips and mixes the playing ones into one stereo stream. AudioSource::Play
// has StartVoice add a voice to the shared state; each Mix call then adds the voices' next frames
// together and moves their positions on. A voice that reaches the end of its clip is dropped, and
// VoicePlaying reports false from then on. The functions that touch the state lock the mutex
// themselves, and it is not recursive, so none of them may be called with it held.
constexpr int kOutputRate = Audio::kOutputRate;
constexpr size_t kMaxVoices = 64;
constexpr size_t kMaxHistory = 8192;
constexpr size_t kMaxWavBytes = size_t(64) << 20;

struct Voice {
    uint64_t id;
    // Shared ownership keeps the samples alive while they play, even if the source lets go of the
    // clip.
    AudioClipPtr clip;
    float volume;
    double pos;   // in clip frames
    double step;  // clip frames per output frame
};

struct AudioState {
    // Mixer, guarded by `mu`.
    std::mutex mu;
    std::vector<Voice> voices;
    // Starts at 1 because 0 means "no voice" to StartVoice's callers and to AudioSource.
    uint64_t nextId = 1;
    float master = 1;
    std::vector<Audio::PlayRecord> history;

    // StartVoice makes room before it adds, so the list stays within this reserve and doesn't
    // reallocate while the sink waits for the lock.
    AudioState() { voices.reserve(kMaxVoices); }
};

AudioState& State() {
    // Built on first use; the language makes that safe when two threads arrive together.
    static AudioState s;
    return s;
}

void RecordPlay(const std::string& clipName) {
    auto& s = State();
    std::lock_guard lock(s.mu);
    // Drops the oldest 1024 records at once, so a full history isn't shifted on each play.
    if (s.history.size() >= kMaxHistory) s.history.erase(s.history.begin(), s.history.begin() + kMaxHistory / 8);
    s.history.push_back({clipName, s.master, Time::Frame()});
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift; as a plain int, a high top byte would overflow at 24
// bits.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

std::string Stem(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    // "sfx/hit.wav" becomes "hit", while a name whose only dot comes first, such as ".wav", stays
    // whole.
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base;
}

}  // namespace

// ---- WAV -------------------------------------------------------------------------------

Result<AudioClipPtr> LoadWav(const std::string& path) {
    const std::string full = (!path.empty() && path[0] == '/') ? path : Resources::AssetsDir() + "/" + path;
    std::ifstream in(full, std::ios::binary | std::ios::ate);
    if (!in) return Fail("Wav: cannot open " + full);
    // The file was opened at its end, so the position is its size; the limit is checked before the
    // buffer is allocated.
    const std::streamoff size = in.tellg();
    if (size < 0) return Fail("Wav: cannot read " + full);
    if (size_t(size) > kMaxWavBytes) return Fail("Wav: " + full + " is too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return Fail("Wav: cannot read " + full);

    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Fail("Wav: " + full + " is not a RIFF/WAVE file");

    bool haveFmt = false, haveData = false;
    int channels = 0, rate = 0;
    const uint8_t* data = nullptr;
    size_t dataBytes = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        const uint32_t len = Le32(chunk + 4);
        const size_t body = at + 8;
        // The loop condition guarantees body <= bytes.size(), so the subtraction can't wrap, and
        // comparing with what remains avoids adding an untested length to an offset.
        if (len > bytes.size() - body) return Fail("Wav: " + full + " is truncated");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (len < 16) return Fail("Wav: " + full + " has a short format chunk");
            const uint8_t* f = bytes.data() + body;
            uint16_t format = Le16(f);
            if (format == 0xFFFE && len >= 40) format = Le16(f + 24);  // extensible: the sub-format's tag
            channels = Le16(f + 2);
            rate = int(Le32(f + 4));
            const int blockAlign = Le16(f + 12), bits = Le16(f + 14);
            if (format != 1) return Fail("Wav: " + full + " is not PCM (format " + std::to_string(format) + ")");
            if (bits != 16) return Fail("Wav: " + full + " has " + std::to_string(bits) + "-bit samples, not 16-bit");
            if (channels != 1 && channels != 2)
                return Fail("Wav: " + full + " has " + std::to_string(channels) + " channels");
            if (rate < 1000 || rate > 384000) return Fail("Wav: " + full + " has a sample rate of " + std::to_string(rate));
            // The copy below relies on tightly packed frames: 2 bytes for mono, 4 for stereo.
            if (blockAlign != channels * 2) return Fail("Wav: " + full + " has an inconsistent block size");
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            data = bytes.data() + body;
            dataBytes = len;
            haveData = true;
        }
        // A 5-byte chunk takes 6 bytes. If the last chunk lacks its padding byte, the offset
        // passes the end and the loop stops.
        at = body + len + (len & 1);  // chunks are padded to even sizes
    }
    if (!haveFmt) return Fail("Wav: " + full + " has no format chunk");
    if (!haveData) return Fail("Wav: " + full + " has no data chunk");
    // Rounds down, dropping an incomplete last frame: 7 bytes of mono give 3 frames. The format
    // check has made channels 1 or 2, so the divisor isn't zero.
    const size_t frames = dataBytes / size_t(channels * 2);
    if (frames == 0) return Fail("Wav: " + full + " has no samples");

    auto clip = std::make_shared<AudioClip>();
    clip->name = Stem(path);
    clip->sampleRate = rate;
    clip->channels = channels;
    clip->samples.resize(frames * size_t(channels));
    for (size_t i = 0; i < clip->samples.size(); ++i) clip->samples[i] = int16_t(Le16(data + i * 2));
    return clip;
}

// ---- AudioSource -----------------------------------------------------------------------

void AudioSource::Play() {
    // The old voice goes first, so a restart doesn't overlap itself.
    if (voice_) Audio::StopVoice(voice_);
    voice_ = 0;
    if (clip) {
        voice_ = Audio::StartVoice(clip, volume);
    } else {
        Log::Warning("Audio: " + (gameObject() ? gameObject()->name : std::string("AudioSource")) +
                     " has no clip to play");
    }
    ++playCount_;
    // An attempt without a clip is counted and recorded too, under an empty name.
    RecordPlay(clip ? clip->name : std::string());
}

void AudioSource::Stop() {
    if (voice_) Audio::StopVoice(voice_);
    voice_ = 0;
}

// voice_ keeps its id after the clip has run out, so the mixer has to be asked. Ids come from a
// rising counter, so an old one doesn't match a newer voice.
bool AudioSource::isPlaying() const { return voice_ && Audio::VoicePlaying(voice_); }

// ---- Audio -----------------------------------------------------------------------------

void Audio::SetMasterVolume(float v) {
    auto& s = State();
    std::lock_guard lock(s.mu);
    // The finite test is needed because clamp lets NaN through, and NaN would spread into the
    // whole mix.
    s.master = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

float Audio::MasterVolume() {
    auto& s = State();
    std::lock_guard lock(s.mu);
    return s.master;
}

std::vector<Audio::PlayRecord> Audio::History() {
    auto& s = State();
    std::lock_guard lock(s.mu);
    return s.history;
}

void Audio::ClearHistory() {
    auto& s = State();
    std::lock_guard lock(s.mu);
    s.history.clear();
}

uint64_t Audio::StartVoice(AudioClipPtr clip, float volume) {
    // Refuses a clip without one complete frame; Mix divides by the channel count and reads the
    // frame at total - 1.
    if (!clip || clip->channels <= 0 || clip->samples.size() < size_t(clip->channels)) return 0;
    auto& s = State();
    std::lock_guard lock(s.mu);
    // New voices are added at the back, so the front one is the oldest. Its source just finds that
    // it no longer plays.
    if (s.voices.size() >= kMaxVoices) s.voices.erase(s.voices.begin());  // the oldest gives way
    const double rate = clip->sampleRate > 0 ? clip->sampleRate : kOutputRate;
    const uint64_t id = s.nextId++;
    s.voices.push_back({id, std::move(clip), std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f, 0.0,
                        rate / kOutputRate});
    return id;
}

void Audio::StopVoice(uint64_t id) {
    auto& s = State();
    std::lock_guard lock(s.mu);
    std::erase_if(s.voices, [id](const Voice& v) { return v.id == id; });
}

bool Audio::VoicePlaying(uint64_t id) {
    auto& s = State();
    std::lock_guard lock(s.mu);
    return std::any_of(s.voices.begin(), s.voices.end(), [id](const Voice& v) { return v.id == id; });
}

void Audio::Mix(int16_t* out, int frames) {
    if (!out || frames <= 0) return;
    auto& s = State();
    std::lock_guard lock(s.mu);
    // Works in blocks so the accumulator fits on the stack: 600 frames are mixed as 256, 256 and
    // 88.
    constexpr int kChunk = 256;
    float acc[kChunk * 2];
    for (int base = 0; base < frames; base += kChunk) {
        const int n = std::min(kChunk, frames - base);
        std::fill(acc, acc + n * 2, 0.0f);
        for (Voice& v : s.voices) {
            const AudioClip& c = *v.clip;
            const int ch = c.channels;
            const size_t total = c.samples.size() / size_t(ch);
            const int16_t* smp = c.samples.data();
            const float gain = v.volume * s.master;
            // Mono reads the same sample for both sides.
            const int right = ch >= 2 ? 1 : 0;
            // At the output rate positions stay whole numbers, so the samples can be added without
            // interpolation.
            if (v.step == 1.0) {
                size_t p = size_t(v.pos);
                for (int i = 0; i < n && p < total; ++i, ++p) {
                    acc[i * 2] += float(smp[p * ch]) * gain;
                    acc[i * 2 + 1] += float(smp[p * ch + right]) * gain;
                }
                v.pos = double(p);
            } else {
                // Other rates: linear interpolation between neighbouring clip frames.
                for (int i = 0; i < n && v.pos < double(total); ++i, v.pos += v.step) {
                    const size_t p0 = size_t(v.pos);
                    // The last frame has no successor and is blended with itself instead of
                    // reading past the end.
                    const size_t p1 = std::min(p0 + 1, total - 1);
                    const float t = float(v.pos - double(p0));
                    const float l = float(smp[p0 * ch]) + (float(smp[p1 * ch]) - float(smp[p0 * ch])) * t;
                    const float r = float(smp[p0 * ch + right]) + (float(smp[p1 * ch + right]) - float(smp[p0 * ch + right])) * t;
                    acc[i * 2] += l * gain;
                    acc[i * 2 + 1] += r * gain;
                }
            }
        }
        int16_t* o = out + size_t(base) * 2;
        for (int i = 0; i < n * 2; ++i) {
            const float x = std::nearbyint(acc[i]);
            // Clamped only after all voices are summed: two samples of 30000 make 60000, which
            // becomes 32767 instead of wrapping to a negative value.
            o[i] = int16_t(x > 32767.0f ? 32767.0f : (x < -32768.0f ? -32768.0f : x));
        }
    }
    // Finished voices go after the last block; until then their position keeps the loops above
    // from reading them.
    std::erase_if(s.voices, [](const Voice& v) { return v.pos >= double(v.clip->samples.size() / size_t(v.clip->channels)); });
}

}  // namespace eng
