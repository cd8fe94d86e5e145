// Camera capture sources: device lists, the nearest-size choice, frame delivery
// (placeholder size, pause, stop, tiny frames), open errors, the still-image source and
// the synthetic scene (moving, reproducible, colourful, in the sensor's orientation).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/camera/capture.h"
#include "platform/camera/sources.h"
#include "platform/engine/time.h"
#include "platform/imaging/codec.h"

namespace eng {
namespace {

// Defaults to one 640x480 size and a rotation of 90. The fields source, tinyFrames and failsToOpen
// keep CameraSpec's own defaults, so a test that needs them sets them on the returned value.
CameraSpec Spec(std::string name, bool front, std::vector<std::pair<int, int>> sizes = {{640, 480}},
                int rotation = 90) {
    CameraSpec s;
    s.name = std::move(name);
    s.frontFacing = front;
    s.sizes = std::move(sizes);
    s.rotation = rotation;
    return s;
}

// The options are built from scratch on each call, so nothing set by an earlier UseChoice, such as
// an image path, is carried into them.
void UseProfile(std::vector<CameraSpec> cams) {
    CameraSystemOptions o;
    o.choice = CameraChoice::Synthetic;
    o.profileCameras = std::move(cams);
    CameraSystem::Configure(std::move(o));
}

// Leaves profileCameras at its default, because a profile list would win over the choice.
void UseChoice(CameraChoice choice, std::string imagePath = {}) {
    CameraSystemOptions o;
    o.choice = choice;
    o.imagePath = std::move(imagePath);
    CameraSystem::Configure(std::move(o));
}

// A failure is recorded without ending the test and gives a null pointer, so callers must check
// the result with ASSERT_TRUE before they use it.
std::shared_ptr<CameraCapture> OpenOk(const std::string& name, int w, int h) {
    auto r = CameraSystem::Open(name, w, h);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : nullptr;
}

// Calls Update on this capture alone, not UpdateAll, so other open captures stay where they are.
// With zero updates the capture is playing but still has no frame. Returns null when opening
// failed.
std::shared_ptr<CameraCapture> Running(const std::string& name, int w, int h, int updates) {
    auto cap = OpenOk(name, w, h);
    if (!cap) return nullptr;
    cap->Play();
    for (int i = 0; i < updates; ++i) cap->Update();
    return cap;
}

// Returns a copy. A reference would not do as a snapshot, because later frames overwrite the same
// texture buffer.
std::vector<uint8_t> Pixels(const CameraCapture& c) { return c.texture()->image.pixels; }

class CameraTest : public ::testing::Test {
protected:
    // The camera system is configured through static calls, so its setup and open captures would
    // otherwise reach the next test.
    void TearDown() override { CameraSystem::Shutdown(); }
};

// The size check guards the indexing below. Being inside a helper, it leaves only this function;
// the calling test goes on.
void ExpectDevices(const std::vector<CameraDeviceInfo>& got, const std::vector<CameraDeviceInfo>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].name, want[i].name) << i;
        EXPECT_EQ(got[i].isFrontFacing, want[i].isFrontFacing) << i;
    }
}

TEST_F(CameraTest, DeviceLists) {
    UseChoice(CameraChoice::Synthetic);
    ExpectDevices(CameraSystem::Devices(), {{"Rear camera", false}, {"Front camera", true}});

    // Without webcams the automatic choice falls back to the synthetic pair.
    if (camera::ScanV4l2Devices().empty()) {
        UseChoice(CameraChoice::Auto);
        ExpectDevices(CameraSystem::Devices(), {{"Rear camera", false}, {"Front camera", true}});
    }

    // A profile list wins over the choice and keeps its order and facing.
    UseProfile({Spec("Back", false), Spec("Selfie", true), Spec("Selfie wide", true)});
    ExpectDevices(CameraSystem::Devices(), {{"Back", false}, {"Selfie", true}, {"Selfie wide", true}});

    // The file does not exist, yet the device is listed. A missing picture becomes an error only
    // when the device is opened, as StillImageIsThePicture checks.
    UseChoice(CameraChoice::Image, "/nowhere/photo.png");
    ExpectDevices(CameraSystem::Devices(), {{"Image", false}});
}

// Webcams face their user: front-facing (mirrored), upright, named apart when two share a card.
TEST(CameraWebcams, AreFrontFacingAndNamedApart) {
    // The second entry has no card name and falls back to its device path. Of the two equal cards,
    // the first keeps the plain name and the second gets " #2".
    const auto specs = camera::WebcamSpecsFor({{"/dev/video0", "HD Webcam"}, {"/dev/video2", ""}, {"/dev/video4", "HD Webcam"}});
    ASSERT_EQ(specs.size(), 3u);
    const char* names[] = {"HD Webcam", "/dev/video2", "HD Webcam #2"};
    const char* sources[] = {"v4l2:/dev/video0", "v4l2:/dev/video2", "v4l2:/dev/video4"};
    for (size_t i = 0; i < specs.size(); ++i) {
        EXPECT_EQ(specs[i].name, names[i]);
        EXPECT_EQ(specs[i].source, sources[i]);
        EXPECT_TRUE(specs[i].frontFacing) << names[i];
        EXPECT_EQ(specs[i].rotation, 0);
    }
}

// Sizes are compared by pixel count, so a portrait request can match a landscape size: 1080x1920
// and 1920x1080 both have 2,073,600 pixels. For 700x500, which is 350,000, the size 640x480 is
// 42,800 away and 1280x720 is 571,600 away, so 640x480 wins.
TEST(CameraNearestSize, PicksClosestPixelCount) {
    const std::vector<camera::Size> phone = {{1920, 1080}, {1280, 720}, {640, 480}};
    // In the tie cases both offers have 640,000 pixels. A request of 1280x500 has a ratio of 2.56,
    // nearer to 1000x640 (1.56) than to 800x800 (1.0); 790x810 is nearly square and takes 800x800.
    // With nothing offered, the requested size comes back unchanged.
    struct Case {
        std::vector<camera::Size> offered;
        int w, h;
        camera::Size want;
    } cases[] = {
        {phone, 1080, 1920, {1920, 1080}},  // portrait screen, landscape sensor
        {phone, 1280, 720, {1280, 720}},
        {phone, 720, 1280, {1280, 720}},
        {phone, 700, 500, {640, 480}},
        {phone, 1, 1, {640, 480}},
        {phone, 4000, 3000, {1920, 1080}},
        {phone, 1536, 2048, {1920, 1080}},
        // Equal pixel counts: the closer aspect ratio wins, whatever the list order.
        {{{800, 800}, {1000, 640}}, 1280, 500, {1000, 640}},
        {{{1000, 640}, {800, 800}}, 790, 810, {800, 800}},
        {{}, 333, 222, {333, 222}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(camera::NearestSize(c.offered, c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST_F(CameraTest, PlaceholderSizeUntilFirstFrameThenNearestSize) {
    UseChoice(CameraChoice::Synthetic);
    // The request is in portrait but the frames arrive as 1920x1080. The picture stays in the
    // sensor's orientation, and the angle of 90 tells the user of the capture how to turn it.
    auto cap = OpenOk("Rear camera", 1080, 1920);
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->deviceName(), "Rear camera");
    EXPECT_EQ(cap->videoRotationAngle(), 90);
    EXPECT_FALSE(cap->isPlaying());
    EXPECT_EQ(cap->width(), 16);
    EXPECT_EQ(cap->height(), 16);
    cap->Update();  // not playing: nothing arrives
    EXPECT_EQ(cap->height(), 16);
    cap->Play();
    EXPECT_TRUE(cap->isPlaying());
    EXPECT_EQ(cap->height(), 16);  // the first frame comes with the next update
    // Reaches the capture without being handed it, because it was opened through
    // CameraSystem::Open.
    CameraSystem::UpdateAll();
    EXPECT_EQ(cap->width(), 1920);
    EXPECT_EQ(cap->height(), 1080);
    EXPECT_EQ(cap->texture()->width(), 1920);
}

// Frames go into the same texture, whose pixels alternate between the two buffers the
// synthetic camera draws into (no allocation per frame).
TEST_F(CameraTest, FramesReplaceTexturePixelsWithoutAllocating) {
    UseChoice(CameraChoice::Synthetic);
    auto cap = Running("Front camera", 640, 480, 1);
    ASSERT_TRUE(cap);
    TexturePtr tex = cap->texture();
    std::vector<const uint8_t*> buffers{tex->image.pixels.data()};
    uint64_t version = tex->version();
    for (int i = 0; i < 6; ++i) {
        Time::Advance(1.0 / 30);
        CameraSystem::UpdateAll();
        EXPECT_EQ(cap->texture(), tex);
        if (std::find(buffers.begin(), buffers.end(), tex->image.pixels.data()) == buffers.end())
            buffers.push_back(tex->image.pixels.data());
        EXPECT_GT(tex->version(), version);
        version = tex->version();
    }
    EXPECT_LE(buffers.size(), 2u);
}

// The synthetic camera draws on a thread of its own, as a webcam's driver does: while
// one frame is shown the next is drawn into the other buffer, so an update only hands it
// over. The thread exists once frames come, and is gone with the capture.
TEST_F(CameraTest, SyntheticCameraDrawsTheNextFrameOnItsOwnThread) {
    auto cameraThreads = [] {
        int n = 0;
        for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(t.path() / "comm");
            std::string name;
            std::getline(comm, name);
            n += name == "velmora-camera" ? 1 : 0;
        }
        return n;
    };
    const int before = cameraThreads();
    const CameraSpec spec = Spec("Rear camera", false, {{320, 240}});
    {
        auto cap = camera::MakeSyntheticCapture(spec, {320, 240});
        cap->Play();
        EXPECT_EQ(cameraThreads(), before);
        cap->Update();
        EXPECT_EQ(cameraThreads(), before + 1);
        // The frame after the one shown is already being drawn, into the other buffer:
        // the one shown stays as it is until it is handed over.
        const auto shown = Pixels(*cap);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(Pixels(*cap), shown);
        cap->Update();
        auto fresh = camera::MakeSyntheticCapture(spec, {320, 240}, 1);
        fresh->Play();
        fresh->Update();
        EXPECT_EQ(Pixels(*cap), Pixels(*fresh));
    }
    EXPECT_EQ(cameraThreads(), before + 0) << "the thread ends with its capture";
}

// The synthetic camera delivers 30 frames per second of the engine clock, whatever the
// engine's frame rate: at 60 frames per second every other frame brings a new picture.
TEST_F(CameraTest, SyntheticFramesComeAtThirtyPerSecond) {
    UseChoice(CameraChoice::Synthetic);
    // The clock is shared by the whole process and other tests advance it, so the pattern below
    // needs a known starting point.
    Time::Reset();
    // No update here, so that the first picture falls into the first round of the loop.
    auto cap = Running("Rear camera", 640, 480, 0);
    ASSERT_TRUE(cap);
    std::vector<bool> fresh;
    uint64_t version = cap->texture()->version();
    // The clock moves at the end of the round, so round i runs at i/60 of a second. Pictures are
    // due every 2/60, which makes the even rounds fresh and the odd ones stale.
    for (int i = 0; i < 8; ++i) {
        CameraSystem::UpdateAll();
        fresh.push_back(cap->texture()->version() != version);
        version = cap->texture()->version();
        Time::Advance(1.0 / 60);
    }
    EXPECT_EQ(fresh, (std::vector<bool>{true, false, true, false, true, false, true, false}));
    // A source that fell behind (a long frame) delivers at once and keeps the pace from then.
    Time::Advance(0.5);
    // Half a second spans 15 frame intervals, and this one call must bring a new picture.
    CameraSystem::UpdateAll();
    EXPECT_NE(cap->texture()->version(), version);
}

TEST_F(CameraTest, PauseKeepsLastFrameStopAndPlayResume) {
    UseChoice(CameraChoice::Synthetic);
    auto cap = Running("Rear camera", 640, 480, 3);
    ASSERT_TRUE(cap);
    // Taken as a copy before pausing, so it can be compared with the texture both while paused and
    // after resuming.
    const auto last = Pixels(*cap);
    const uint64_t version = cap->texture()->version();

    cap->Pause();
    EXPECT_FALSE(cap->isPlaying());
    // Updates on a paused capture must change neither the size, the version nor the pixels.
    for (int i = 0; i < 5; ++i) cap->Update();
    EXPECT_EQ(cap->height(), 480);
    EXPECT_EQ(cap->texture()->version(), version);
    EXPECT_EQ(Pixels(*cap), last);

    cap->Play();
    cap->Update();
    EXPECT_GT(cap->texture()->version(), version);
    // A higher version alone could mean the same picture uploaded again, so the content must
    // differ too.
    EXPECT_NE(Pixels(*cap), last);

    cap->Stop();
    EXPECT_FALSE(cap->isPlaying());
    // After Stop only the version is compared. Nothing here promises that the size or the last
    // picture survives a stop, only that no frame arrives until Play is called again.
    const uint64_t stopped = cap->texture()->version();
    cap->Update();
    EXPECT_EQ(cap->texture()->version(), stopped);
    cap->Play();
    EXPECT_TRUE(cap->isPlaying());
    cap->Update();
    EXPECT_GT(cap->texture()->version(), stopped);
}

TEST_F(CameraTest, TinyFramesStayBelowUsableHeight) {
    CameraSpec tiny = Spec("Tiny", false, {{1280, 720}});
    // The offered size stays 1280x720, but the frames come 40 pixels high. The width keeps the
    // aspect ratio: 40 * 1280 / 720 is 71.1, cut to 71.
    tiny.tinyFrames = true;
    UseProfile({tiny});
    auto cap = Running("Tiny", 1080, 1920, 1);
    ASSERT_TRUE(cap);
    for (int i = 0; i < 20; ++i) {
        CameraSystem::UpdateAll();
        ASSERT_LT(cap->height(), 50);
    }
    EXPECT_EQ(cap->height(), 40);
    EXPECT_EQ(cap->width(), 71);
}

// An error must name the thing that failed: the device name when the name is unknown or the spec
// is marked as failing, and the path or source text when the source cannot be used.
TEST_F(CameraTest, OpenErrors) {
    CameraSpec broken = Spec("Broken", false);
    broken.failsToOpen = true;
    CameraSpec missing = Spec("Webcam", false);
    missing.source = "v4l2:/dev/video99";
    CameraSpec notVideo = Spec("Null", false);
    // This path exists and can be opened, but it is no video device, which makes it a different
    // case from the missing path above.
    notVideo.source = "v4l2:/dev/null";
    CameraSpec odd = Spec("Odd", false);
    odd.source = "telescope";
    UseProfile({broken, missing, notVideo, odd, Spec("Fine", false)});

    struct Case {
        const char* device;
        const char* mentions;
    } cases[] = {{"Broken", "Broken"}, {"Webcam", "/dev/video99"}, {"Null", "/dev/null"},
                 {"Odd", "telescope"}, {"Nobody", "Nobody"}};
    for (const auto& c : cases) {
        auto r = CameraSystem::Open(c.device, 640, 480);
        ASSERT_FALSE(r.ok()) << c.device;
        EXPECT_NE(r.error().find(c.mentions), std::string::npos) << r.error();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix check.
        EXPECT_EQ(r.error().rfind("Camera: ", 0), 0u) << r.error();
    }
    // The broken entries in the same list must not keep a good one from opening.
    EXPECT_TRUE(CameraSystem::Open("Fine", 640, 480).ok());
}

TEST_F(CameraTest, StillImageIsThePicture) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("velmora_cam_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "photo.png").string();
    Image img(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = img.at(x, y);
            // Red follows the column (10, 50, 90), green the row (5, 105) and blue both, so
            // swapped axes or channels would show in the comparison. PNG is lossless, which allows
            // an exact match of the bytes.
            p[0] = uint8_t(40 * x + 10);
            p[1] = uint8_t(100 * y + 5);
            p[2] = uint8_t(7 * x * y);
            p[3] = 255;
        }
    ASSERT_TRUE(WritePngFile(path, img).ok());

    UseChoice(CameraChoice::Image, path);
    auto cap = OpenOk("Image", 1080, 1920);
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->videoRotationAngle(), 0);
    EXPECT_EQ(cap->height(), 16);
    cap->Play();
    cap->Update();
    // The picture keeps its own 3x2 size although 1080x1920 was asked for; it is neither scaled
    // nor turned.
    EXPECT_EQ(cap->width(), 3);
    EXPECT_EQ(cap->height(), 2);
    EXPECT_EQ(Pixels(*cap), img.pixels);

    UseChoice(CameraChoice::Image, (dir / "missing.png").string());
    auto missing = CameraSystem::Open("Image", 640, 480);
    EXPECT_FALSE(missing.ok());
    std::filesystem::remove_all(dir);
}

// Compares red, green and blue and ignores alpha. The count stops at the end of the shorter
// buffer, so a difference in size alone is not reported.
size_t DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
    return n;
}

TEST_F(CameraTest, SyntheticMovesAndIsReproducible) {
    UseChoice(CameraChoice::Synthetic);
    auto a = Running("Rear camera", 640, 480, 1);
    // Two captures of one device each count their own frames, so both show their first frame here
    // and neither moves the other on.
    auto b = Running("Rear camera", 640, 480, 1);
    ASSERT_TRUE(a && b);
    const auto first = Pixels(*a);
    EXPECT_EQ(Pixels(*b), first);
    // With the update in Running this makes 30 frames. Direct Update calls step one frame each,
    // with no need to advance the engine clock.
    for (int i = 0; i < 29; ++i) a->Update();
    const auto later = Pixels(*a);
    const size_t moved = DifferingPixels(first, later);
    // Of 307,200 pixels, more than 3,072 and fewer than 153,600 may differ, so the shapes must
    // move while most of the background stays.
    EXPECT_GT(moved, size_t(640 * 480 / 100)) << "the shapes should have moved";
    EXPECT_LT(moved, size_t(640 * 480 / 2)) << "the still scene should stay put";
    for (int i = 0; i < 29; ++i) b->Update();
    EXPECT_EQ(Pixels(*b), later);
    // Consecutive frames differ too.
    a->Update();
    EXPECT_GT(DifferingPixels(later, Pixels(*a)), 0u);

    auto front = Running("Front camera", 640, 480, 1);
    ASSERT_TRUE(front);
    EXPECT_GT(DifferingPixels(Pixels(*front), first), size_t(640 * 480 / 20));
}

// Each frame restores only what the last one drew over: frame after frame, the picture
// is the one a capture starting at that frame draws from scratch, and it is marked as
// opaque for the renderer (every alpha 255).
TEST_F(CameraTest, SyntheticFramesInSequenceMatchFramesDrawnFromScratch) {
    for (const bool front : {false, true}) {
        const CameraSpec spec = Spec(front ? "Front camera" : "Rear camera", front, {{320, 240}}, front ? 270 : 90);
        // Made directly, not through CameraSystem, because the second capture below needs the
        // extra argument that sets its starting frame.
        auto seq = camera::MakeSyntheticCapture(spec, {320, 240});
        seq->Play();
        for (int n = 0; n < 40; ++n) {
            seq->Update();
            // Compares frames 0, 3, 6 and so on to 27, then each one from 30 to 39. The sequence
            // is still updated on the skipped frames, so anything they left behind would show up
            // in a later comparison.
            if (n % 3 != 0 && n < 30) continue;
            auto fresh = camera::MakeSyntheticCapture(spec, {320, 240}, n);
            fresh->Play();
            fresh->Update();
            ASSERT_EQ(Pixels(*seq), Pixels(*fresh)) << (front ? "front" : "rear") << " frame " << n;
        }
        EXPECT_TRUE(seq->texture()->opaqueHint);
        const auto& px = seq->texture()->image.pixels;
        for (size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 255) << i;
    }
}

struct Rgbf {
    float r, g, b;
};
// Scales the bytes to 0..1. The coordinates are not checked here, so they must lie inside the
// image.
Rgbf At(const Image& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// Mean of blue minus red over a block: high in the sky, low on the ground.
float Blueness(const Image& img, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgbf c = At(img, x, y);
            sum += c.b - c.r;
        }
    // The block must not be empty, or this divides by zero. The result lies between -1 and 1.
    return float(sum / double((x1 - x0) * (y1 - y0)));
}

TEST_F(CameraTest, SyntheticSceneHasEveryHueAndSkinTones) {
    for (const char* device : {"Rear camera", "Front camera"}) {
        UseChoice(CameraChoice::Synthetic);
        auto cap = Running(device, 640, 480, 1);
        ASSERT_TRUE(cap);
        const Image& img = cap->texture()->image;
        int hues[6] = {};
        int skin = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const Rgbf c = At(img, x, y);
                const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
                // Only bright, strongly coloured pixels have a meaningful hue. The limits also
                // keep mx - mn above 0.24, so the divisions below cannot be by zero.
                if (mx > 0.4f && (mx - mn) / mx > 0.6f) {
                    float h;
                    if (mx == c.r) h = std::fmod((c.g - c.b) / (mx - mn) + 6.0f, 6.0f);
                    else if (mx == c.g) h = (c.b - c.r) / (mx - mn) + 2.0f;
                    else h = (c.r - c.g) / (mx - mn) + 4.0f;
                    // Here h runs from 0 to 6 with red at 0, green at 2 and blue at 4. Adding a
                    // half centres each sector on its hue: a slightly bluish red of 5.7 becomes
                    // 6.2, is cut to 6 and wraps to sector 0.
                    ++hues[std::clamp(int((h + 0.5f)) % 6, 0, 5)];
                }
                // Warm, muted tones with red over green over blue. For example (0.90, 0.70, 0.55)
                // passes, with gaps of 0.35 to blue and 0.20 to green.
                if (c.r > 0.4f && c.r > c.g && c.g > c.b && c.r - c.b > 0.12f && c.r - c.b < 0.45f &&
                    c.r - c.g < 0.25f)
                    ++skin;
            }
        // At 640x480 each hue needs more than 153 pixels, and skin below needs more than 614.
        const int minCount = img.width * img.height / 2000;
        for (int i = 0; i < 6; ++i) EXPECT_GT(hues[i], minCount) << device << " hue sector " << i;
        EXPECT_GT(skin, img.width * img.height / 500) << device;
    }
}

TEST_F(CameraTest, SyntheticPictureIsInSensorOrientation) {
    // Rotation 90: the upright scene's top (the sky) is the frame's left edge.
    UseChoice(CameraChoice::Synthetic);
    auto turned = Running("Rear camera", 640, 480, 1);
    ASSERT_TRUE(turned);
    const Image& t = turned->texture()->image;
    // Compares strips 40 pixels wide at the left and right edges over the full height. A quarter
    // turn clockwise brings the left edge to the top.
    EXPECT_GT(Blueness(t, 0, 0, 40, t.height), Blueness(t, t.width - 40, 0, t.width, t.height) + 0.2f);

    // Rotation 0: sky on top.
    UseProfile({Spec("Webcam-like", false, {{640, 480}}, 0)});
    auto upright = Running("Webcam-like", 640, 480, 1);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->videoRotationAngle(), 0);
    const Image& u = upright->texture()->image;
    EXPECT_GT(Blueness(u, 0, 0, u.width, 30), Blueness(u, 0, u.height - 30, u.width, u.height) + 0.2f);
}

}  // namespace
}  // namespace eng
