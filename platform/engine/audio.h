// Audio clips, audio sources and the master volume. The mixer is pulled by a sink of
// platform/audio (an SDL2 device, or a silent sink that only counts).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/engine/object.h"

namespace eng {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved
    float lengthSeconds() const { return channels ? float(samples.size()) / channels / sampleRate : 0; }
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

// Loads a 16-bit PCM WAV file (by asset-relative or absolute path).
Result<AudioClipPtr> LoadWav(const std::string& path);

class AudioSource : public Component {
public:
    AudioClipPtr clip;
    float volume = 1;
    // Plays the clip from its start (restarting it when it plays).
    void Play();
    void Stop();
    bool isPlaying() const;
    int playCount() const { return playCount_; }
    void OnDisable() override { Stop(); }

private:
    int playCount_ = 0;
    uint64_t voice_ = 0;
};

// Where mixed audio goes. The mixer pulls samples on the sink's thread.
class Audio {
public:
    // The mix's sample rate (stereo, int16).
    static constexpr int kOutputRate = 44100;
    static void SetMasterVolume(float v);
    static float MasterVolume();
    // Every Play() of any source, with the clip name and the master volume at that time
    // (tests and the headless log read this).
    struct PlayRecord { std::string clip; float masterVolume; int64_t frame; };
    static std::vector<PlayRecord> History();
    static void ClearHistory();

    // Mixer: starts a voice and returns its id; Mix fills `out` (stereo 44.1 kHz, int16).
    static uint64_t StartVoice(AudioClipPtr clip, float volume);
    static void StopVoice(uint64_t id);
    static bool VoicePlaying(uint64_t id);
    static void Mix(int16_t* out, int frames);
};

}  // namespace eng
