// The sinks of the mixer: the SDL device (the dummy driver opens anywhere) and the silent
// fallback when no driver can be had; both pull the mix, so a voice runs out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/engine/audio.h"

namespace eng {
namespace {

bool EndsWithin(uint64_t id, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (Audio::VoicePlaying(id)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(AudioDevice, SinksPullTheMix) {
    const char* had = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = had ? had : "";
    auto clip = std::make_shared<AudioClip>();
    clip->name = "test";
    clip->samples.assign(441, 1000);  // 10 ms, mono, 44.1 kHz

    // The dummy driver is a device SDL opens anywhere.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(AudioDevice::Open());
    EXPECT_TRUE(AudioDevice::Open());  // already open
    const uint64_t first = Audio::StartVoice(clip, 1);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(EndsWithin(first, std::chrono::seconds(10)));
    AudioDevice::Close();

    // No usable driver: the silent sink still lets voices run out.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(AudioDevice::Open());
    const uint64_t second = Audio::StartVoice(clip, 1);
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(EndsWithin(second, std::chrono::seconds(10)));
    AudioDevice::Close();
    AudioDevice::Close();  // twice is fine

    // Closed: nothing pulls the mix any more, so a voice stays until someone mixes it.
    const uint64_t third = Audio::StartVoice(clip, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Audio::VoicePlaying(third));
    Audio::StopVoice(third);

    if (had) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace eng
