// Audio: WAV loading (round trip, malformed files, the generated UI sounds), the mixer
// (exact samples, master volume, summing with clipping, resampling, chunking), audio
// sources (restart, stop, play history). The sinks that pull the mix are tested in
// tests/platform/audio.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/engine/audio.h"
#include "platform/engine/resources.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Builds WAV files byte by byte and feeds them to LoadWav, then plays hand-made clips through the
// mixer and compares the output sample by sample. The byte helpers nest: Fmt and Samples make
// chunk bodies, Chunk wraps them, Riff adds the outer header, Wav joins the usual two chunks, and
// the fixture's Write puts the result on disk. Playback tests skip the files: Clip makes a clip in
// memory, StartVoice or an AudioSource starts it, and MixFrames pulls frames, which is also what
// moves the voices forward. Voices, master volume and history belong to Audio and not to a test,
// so the fixture resets or drains them.
void Put16(std::string& b, uint32_t v) {
    b.push_back(char(v & 0xff));
    b.push_back(char((v >> 8) & 0xff));
}
void Put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xff));
}
// The size field holds the unpadded length, while an odd body is followed by one zero byte that
// the size does not count. "abc" gives size 3 and 12 bytes in all: 4 for the id, 4 for the size, 3
// of body and 1 of padding.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string c = id;
    Put32(c, uint32_t(body.size()));
    c += body;
    if (body.size() & 1) c.push_back('\0');
    return c;
}
// The 16-byte body of a "fmt " chunk. Byte rate and frame size are derived, so they agree with the
// other fields: 44100 Hz mono at 16 bits gives 88200 bytes per second and 2 bytes per frame.
std::string Fmt(int format, int channels, int rate, int bits) {
    std::string f;
    Put16(f, uint32_t(format));
    Put16(f, uint32_t(channels));
    Put32(f, uint32_t(rate));
    Put32(f, uint32_t(rate * channels * bits / 8));
    Put16(f, uint32_t(channels * bits / 8));
    Put16(f, uint32_t(bits));
    return f;
}
std::string Samples(const std::vector<int16_t>& s) {
    std::string d;
    // The cast to uint16_t keeps the two's complement bits, so -1 is written as ff ff.
    for (int16_t v : s) Put16(d, uint16_t(v));
    return d;
}
std::string Riff(const std::string& chunks) {
    std::string w = "RIFF";
    // The RIFF size counts "WAVE" and the chunks but not the 8 bytes of id and size before them,
    // hence the 4.
    Put32(w, uint32_t(4 + chunks.size()));
    return w + "WAVE" + chunks;
}
std::string Wav(int channels, int rate, const std::vector<int16_t>& s) {
    return Riff(Chunk("fmt ", Fmt(1, channels, rate, 16)) + Chunk("data", Samples(s)));
}

// Stereo samples are interleaved left, right. The default rate of 44100 is the one the mixer plays
// without resampling, which the exact comparisons below depend on.
AudioClipPtr Clip(std::vector<int16_t> samples, int channels = 1, int rate = 44100) {
    auto c = std::make_shared<AudioClip>();
    c->name = "test";
    c->channels = channels;
    c->sampleRate = rate;
    c->samples = std::move(samples);
    return c;
}

std::vector<int16_t> MixFrames(int frames) {
    // Two values per frame, left and right. The filler 12345 makes a frame that Mix leaves
    // unwritten show up as a wrong sample instead of passing for silence.
    std::vector<int16_t> out(size_t(frames) * 2, 12345);
    Audio::Mix(out.data(), frames);
    return out;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Audio::SetMasterVolume(1);
        Audio::ClearHistory();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("velmora_audio_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        MixFrames(1 << 16);  // lets every voice a test left behind run out
        fs::remove_all(dir_);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the caller gets the path. Folders in the name must exist already.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir_;
};

TEST_F(AudioTest, WavRoundTrip) {
    const std::vector<int16_t> mono = {0, 1, -1, 32767, -32768, 1234, -4321};
    auto m = LoadWav(Write("mono.wav", Wav(1, 44100, mono)));
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ((*m)->name, "mono");
    EXPECT_EQ((*m)->channels, 1);
    EXPECT_EQ((*m)->sampleRate, 44100);
    EXPECT_EQ((*m)->samples, mono);

    // Stereo at another rate, with an odd-sized chunk before the data (padded).
    const std::vector<int16_t> stereo = {100, -100, 200, -200, 300, -300};
    // The loader has to step over 12 bytes for the "LIST" chunk, padding included. Stepping over
    // 11 would make it look for the "data" id one byte too early.
    auto s = LoadWav(Write("stereo.wav", Riff(Chunk("fmt ", Fmt(1, 2, 22050, 16)) + Chunk("LIST", "abc") +
                                              Chunk("data", Samples(stereo)))));
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ((*s)->channels, 2);
    EXPECT_EQ((*s)->sampleRate, 22050);
    EXPECT_EQ((*s)->samples, stereo);
    // Length counts frames, not samples: 6 samples in 2 channels are 3 frames.
    EXPECT_FLOAT_EQ((*s)->lengthSeconds(), 3.0f / 22050);

    // Relative paths are found in the assets folder.
    const std::string old = Resources::AssetsDir();
    Resources::SetAssetsDir(dir_.string());
    fs::create_directories(dir_ / "sounds");
    Write("sounds/rel.wav", Wav(1, 44100, mono));
    auto r = LoadWav("sounds/rel.wav");
    // The old folder goes back before the ASSERT, which returns from the test when it fails and
    // would leave the setting changed for later tests.
    Resources::SetAssetsDir(old);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)->name, "rel");
    EXPECT_EQ((*r)->samples, mono);
}

TEST_F(AudioTest, MalformedWavIsAnError) {
    const std::string data = Chunk("data", Samples({1, 2, 3, 4}));
    std::string truncatedData = Riff(Chunk("fmt ", Fmt(1, 1, 44100, 16)) + Chunk("data", Samples({1, 2, 3, 4})));
    // The data chunk still announces 8 bytes, but only 5 are left in the file.
    truncatedData.resize(truncatedData.size() - 3);
    std::string shortFmt = Fmt(1, 1, 44100, 16);
    // Cuts off the frame size and the bit depth. Chunk then writes a size of 12, so the chunk
    // itself is consistent and only too short for its fields.
    shortFmt.resize(12);
    // The literals with the s suffix contain zero bytes, which a plain const char* conversion
    // would cut at. The last case announces 0x7fffffff bytes and has 2, so a signed 32-bit end
    // position would overflow.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not riff", "RIFX" + Wav(1, 44100, {1, 2}).substr(4)},
        {"not wave", "RIFF\x10\0\0\0AVI LIST"s},
        {"header only", Riff("")},
        {"8-bit", Riff(Chunk("fmt ", Fmt(1, 1, 44100, 8)) + data)},
        {"float", Riff(Chunk("fmt ", Fmt(3, 1, 44100, 32)) + data)},
        {"3 channels", Riff(Chunk("fmt ", Fmt(1, 3, 44100, 16)) + data)},
        {"zero rate", Riff(Chunk("fmt ", Fmt(1, 1, 0, 16)) + data)},
        {"short fmt", Riff(Chunk("fmt ", shortFmt) + data)},
        {"no fmt", Riff(data)},
        {"no data", Riff(Chunk("fmt ", Fmt(1, 1, 44100, 16)))},
        {"empty data", Riff(Chunk("fmt ", Fmt(1, 1, 44100, 16)) + Chunk("data", ""))},
        {"truncated data", truncatedData},
        {"chunk size beyond file", Riff(Chunk("fmt ", Fmt(1, 1, 44100, 16)) + "data\xff\xff\xff\x7f\1\0"s)},
    };
    for (const auto& c : cases) {
        auto r = LoadWav(Write("bad.wav", c.bytes));
        ASSERT_FALSE(r.ok()) << c.what;
        // rfind with start 0 can match only at the beginning, so this checks that the error starts
        // with "Wav: ".
        EXPECT_EQ(r.error().rfind("Wav: ", 0), 0u) << c.what << ": " << r.error();
    }
    EXPECT_FALSE(LoadWav((dir_ / "missing.wav").string()).ok());
}

TEST_F(AudioTest, GeneratedUiSoundsLoad) {
    for (const char* name : {"click", "shutter", "strip_tick", "shuffle"}) {
        auto r = LoadWav(std::string(VELMORA_ASSETS_DIR) + "/sounds/" + name + ".wav");
        ASSERT_TRUE(r.ok()) << r.error();
        const AudioClip& c = **r;
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.sampleRate, 44100);
        EXPECT_EQ(c.channels, 1);
        // At 44100 Hz the two limits are 2205 and 17640 samples.
        EXPECT_GE(c.lengthSeconds(), 0.05f) << name;
        EXPECT_LE(c.lengthSeconds(), 0.4f) << name;
        int peak = 0;
        for (int16_t v : c.samples) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 8000) << name;                          // audible
        EXPECT_LT(std::abs(int(c.samples.back())), 200) << name;  // fades out, no click at the end
    }
}

TEST_F(AudioTest, MixerPlaysClipSamplesExactly) {
    const std::vector<int16_t> s = {1000, -2000, 32767, -32768, 5};
    const uint64_t id = Audio::StartVoice(Clip(s), 1.0f);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(Audio::VoicePlaying(id));
    // Three frames more than the clip has, so the same call shows both the end of the voice and
    // the silence after it. The full-scale values 32767 and -32768 must come out without losing a
    // step.
    const auto out = MixFrames(8);
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(out[i * 2], s[i]) << i;
        EXPECT_EQ(out[i * 2 + 1], s[i]) << i;
    }
    for (size_t i = s.size() * 2; i < out.size(); ++i) EXPECT_EQ(out[i], 0);
    EXPECT_FALSE(Audio::VoicePlaying(id));
    EXPECT_EQ(MixFrames(4), std::vector<int16_t>(8, 0));

    // Stereo keeps its channels apart.
    Audio::StartVoice(Clip({10, -10, 20, -20}, 2), 1.0f);
    EXPECT_EQ(MixFrames(3), (std::vector<int16_t>{10, -10, 20, -20, 0, 0}));

    // No clip, an empty clip: no voice.
    EXPECT_EQ(Audio::StartVoice(nullptr, 1), 0u);
    EXPECT_EQ(Audio::StartVoice(Clip({}), 1), 0u);
}

TEST_F(AudioTest, MasterAndVoiceVolume) {
    Audio::SetMasterVolume(0);
    const uint64_t id = Audio::StartVoice(Clip({30000, -30000, 1}), 1.0f);
    EXPECT_EQ(MixFrames(3), std::vector<int16_t>(6, 0));
    EXPECT_FALSE(Audio::VoicePlaying(id));  // silent voices still run out

    // The two volumes multiply: 0.5 × 0.5 = 0.25, so 20000 becomes 5000 and -1000 becomes -250.
    Audio::SetMasterVolume(0.5f);
    Audio::StartVoice(Clip({20000, -1000, 3}), 0.5f);
    EXPECT_EQ(MixFrames(3), (std::vector<int16_t>{5000, 5000, -250, -250, 1, 1}));  // 0.75 rounds to 1

    // Values outside 0 to 1 are clamped, not refused.
    Audio::SetMasterVolume(7);
    EXPECT_EQ(Audio::MasterVolume(), 1.0f);
    Audio::SetMasterVolume(-1);
    EXPECT_EQ(Audio::MasterVolume(), 0.0f);
}

TEST_F(AudioTest, VoicesSumWithClipping) {
    // The sum is clipped after adding: 40000 becomes 32767 and -40000 becomes -32768 instead of
    // wrapping round. In the fourth frame the shorter voice has ended and adds nothing.
    Audio::StartVoice(Clip({20000, -20000, 1000, 0}), 1.0f);
    Audio::StartVoice(Clip({20000, -20000, 2000}), 1.0f);
    EXPECT_EQ(MixFrames(4), (std::vector<int16_t>{32767, 32767, -32768, -32768, 3000, 3000, 0, 0}));
}

TEST_F(AudioTest, OtherRatesAreResampledAndChunkingDoesNotMatter) {
    // 22.05 kHz plays twice as long, linearly interpolated.
    Audio::StartVoice(Clip({0, 1000, 2000}, 1, 22050), 1.0f);
    const auto out = MixFrames(7);
    // Each output frame moves half a source sample: positions 0, 0.5, 1, 1.5, 2, 2.5. At 2.5 there
    // is no next sample to blend with, so the last one is held, and the seventh frame is silent.
    const int16_t want[] = {0, 500, 1000, 1500, 2000, 2000, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[size_t(i) * 2], want[i]) << i;

    std::vector<int16_t> ramp(1500);
    // A sawtooth from -10000 up to at most 9999, so neighbouring samples differ and a skipped or
    // repeated frame at a chunk border is visible.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(int(i * 37 % 20000) - 10000);
    Audio::StartVoice(Clip(ramp), 0.8f);
    // 1600 frames outlast the 1500 samples, so this voice is gone before the second one starts and
    // the two do not add up.
    const auto whole = MixFrames(1600);
    Audio::StartVoice(Clip(ramp), 0.8f);
    std::vector<int16_t> pieces;
    for (int done = 0; done < 1600; done += 7) {
        // 1600 is 228 × 7 + 4, so the last piece is 4 frames long.
        const auto part = MixFrames(std::min(7, 1600 - done));
        pieces.insert(pieces.end(), part.begin(), part.end());
    }
    EXPECT_EQ(pieces, whole);
}

TEST_F(AudioTest, SourcePlayRestartsAndStops) {
    AudioSource src;
    src.clip = Clip({100, 200, 300, 400, 500, 600});
    EXPECT_FALSE(src.isPlaying());
    src.Play();
    EXPECT_TRUE(src.isPlaying());
    EXPECT_EQ(src.playCount(), 1);
    EXPECT_EQ(MixFrames(3), (std::vector<int16_t>{100, 100, 200, 200, 300, 300}));
    src.Play();  // from the start again, one voice only
    EXPECT_EQ(src.playCount(), 2);
    // Had the first voice gone on, its fourth sample would be added and the first frame would be
    // 500 instead of 100.
    EXPECT_EQ(MixFrames(2), (std::vector<int16_t>{100, 100, 200, 200}));
    src.Stop();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(MixFrames(2), std::vector<int16_t>(4, 0));

    src.Play();
    src.OnDisable();
    EXPECT_FALSE(src.isPlaying());
    // Stopping and disabling leave the count alone; it counts calls to Play.
    EXPECT_EQ(src.playCount(), 3);

    src.Play();
    MixFrames(10);
    EXPECT_FALSE(src.isPlaying());  // ran to its end

    // A source without a clip counts the call but plays nothing.
    AudioSource empty;
    empty.Play();
    EXPECT_EQ(empty.playCount(), 1);
    EXPECT_FALSE(empty.isPlaying());
    EXPECT_EQ(MixFrames(2), std::vector<int16_t>(4, 0));
}

TEST_F(AudioTest, HistoryRecordsClipAndMasterVolume) {
    AudioSource a, b;
    a.clip = Clip({1, 2});
    a.clip->name = "click";
    b.clip = Clip({3});
    b.clip->name = "shutter";
    Audio::SetMasterVolume(0.25f);
    a.Play();
    Audio::SetMasterVolume(0);
    b.Play();
    // No frame is mixed here, so an entry is made by Play itself, with the master volume at that
    // moment. A muted play is recorded too, and the first entry keeps 0.25 after the volume
    // changes.
    a.Play();
    const auto h = Audio::History();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].clip, "click");
    EXPECT_FLOAT_EQ(h[0].masterVolume, 0.25f);
    EXPECT_EQ(h[1].clip, "shutter");
    EXPECT_FLOAT_EQ(h[1].masterVolume, 0.0f);
    EXPECT_EQ(h[2].clip, "click");
    Audio::ClearHistory();
    EXPECT_TRUE(Audio::History().empty());
}

}  // namespace
}  // namespace eng
