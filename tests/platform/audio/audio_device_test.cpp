// The sinks of the mixer: the SDL device (the dummy driver opens anywhere) and the silent
// fallback when no driver can be had; both pull the mix, so a voice runs out.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/engine/audio.h"
#include "tests/support/temp_dir.h"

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

// Where ALSA has no device to open (a machine without a sound card, as here), its
// library's own complaints go to the log, not to stderr: what the user reads is the one
// warning that sound is off.
TEST(AudioDevice, AlsaComplaintsStayOffStderr) {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) GTEST_SKIP() << "no ALSA library here";
    dlclose(alsa);
    const char* had = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = had ? had : "";
    const char* hadCard = std::getenv("ALSA_CARD");
    const std::string savedCard = hadCard ? hadCard : "";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CARD", "velmora-no-such-card", 1);  // fails even where a sound card exists

    testsupport::TempDir dir{"alsa"};
    const std::string path = dir.path() + "/stderr.txt";
    std::fflush(stderr);
    const int saved2 = dup(2);
    FILE* sink = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(sink);
    dup2(fileno(sink), 2);
    Log::ClearRecent();
    const bool opened = AudioDevice::Open();
    AudioDevice::Close();
    std::fflush(stderr);
    dup2(saved2, 2);
    close(saved2);
    std::fclose(sink);

    if (had) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    if (hadCard) setenv("ALSA_CARD", savedCard.c_str(), 1);
    else unsetenv("ALSA_CARD");
    if (opened) GTEST_SKIP() << "ALSA opened a device here";

    std::string written;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) written.append(buf, n);
        std::fclose(f);
    }
    EXPECT_EQ(written.find("ALSA lib"), std::string::npos) << written;
    bool logged = false;
    for (const Log::Line& l : Log::Recent()) logged = logged || l.text.rfind("Audio: ALSA: ", 0) == 0;
    EXPECT_TRUE(logged) << "the library's complaints are in the log";
}

}  // namespace
}  // namespace eng
