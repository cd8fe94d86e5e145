// The still-image screens on the real scene (BuildScene) at 1080 × 1920.
//
// BM_CropEntry/MP: entering the crop screen with a photo of MP megapixels (a JPEG file):
// reading and decoding it, turning it upright, the texture and the first frame drawn with
// it. Against, in the same run and on the same bytes, libjpeg-turbo's plain full decode
// into RGBA. Also the peak memory the entry adds (the process's high-water mark over its
// resident size before), as a multiple of the picture's RGBA size.
//
// BM_CropEntryFrames/MP: the same entry under the window's clock, where the photo is
// decoded in the background: the longest frame from the pick until the picture is drawn,
// against the blocking entry (the fixed clock, where the frame waits for the decode, as
// the entry did when it decoded on the logic thread), in the same run; and the time
// until the picture shows against the plain decode.
//
// BM_ScreenFrames/threads: the median frame of the live camera screen (synthetic camera,
// an effect with an overlay), then, in the same scene, of the crop screen and of the
// still-image screen showing a 12-megapixel photo with the same effect: at rest (the
// renderer keeps what did not change) and with the picture moving every frame.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "app/scene_context.h"
#include "bench/real_scene.h"
#include "core/komunikacija.h"
#include "core/kontrola_pocetni_ekran.h"
#include "platform/base/log.h"
#include "platform/camera/capture.h"
#include "platform/device/device.h"
#include "platform/device/notifications.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"
#include "still/kontrola_crop_ekran.h"
#include "tests/platform/imaging/reference_codecs.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench_scene::Median;

// A photo-like 4:3 JPEG of about `mp` megapixels (smooth shading with some detail).
std::vector<uint8_t> PhotoJpeg(double mp) {
    const int w = int(std::sqrt(mp * 1e6 * 4 / 3)) / 16 * 16, h = w * 3 / 4;
    const eng::Image photo = imaging_test::PhotoLike(w, h, true);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0, n = size_t(w) * h; i < n; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + size_t(c)] = photo.pixels[i * 4 + size_t(c)];
    return imaging_test::LibjpegEncode(rgb, w, h, 3, 90, false);
}

// libjpeg-turbo's plain decode of the whole picture into RGBA.
bool PlainDecode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& rgba) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) return false;
    d.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&d);
    rgba.resize(size_t(d.output_width) * d.output_height * 4);
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = rgba.data() + size_t(d.output_scanline) * d.output_width * 4;
        jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

long StatusKb(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// The real scene, on the start screen, with the crop screen's and start screen's controllers.
struct Scena : bench_scene::RealScene {
    explicit Scena(int threads, bool realClock = false) : RealScene(threads, realClock) {
        crop = engine->scene().Find("CropEkran")->GetComponent<kontrolaCropEkran>();
        pocetni = engine->scene().Find("PocetniEkran/kontrolaPocetniEkran")->GetComponent<kontrolaPocetniEkran>();
    }
    std::string Photo(double mp) {
        const std::string path = folder + "/photo.jpg";
        const auto bytes = PhotoJpeg(mp);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame();
    }
    // With `move`, the picture shifts by a hair every frame (as under a dragging finger), so
    // nothing of the last frame can be kept: the quad is filtered and graded again.
    double FrameMedian(int n, bool move = false) {
        std::vector<double> t;
        for (int i = 0; i < n; ++i) {
            if (move) crop->SlikaPrava->localPosition.x = (i % 2) ? 0.001f : -0.001f;
            const auto a = Clock::now();
            engine->Frame();
            t.push_back(std::chrono::duration<double>(Clock::now() - a).count());
        }
        return Median(t);
    }

    kontrolaCropEkran* crop = nullptr;
    kontrolaPocetniEkran* pocetni = nullptr;
};

void BM_CropEntry(benchmark::State& state) {
    Scena s(0);
    const std::string path = s.Photo(double(state.range(0)));
    auto bytes = eng::Files::ReadAll(path);
    if (!bytes.ok()) {
        state.SkipWithError("no photo");
        return;
    }
    Komunikacija::Pozovi("ZapamtiPutanju", path);
    s.Frames(2);
    if (s.crop->sirina_slike <= 0) {
        state.SkipWithError("the crop screen did not load the photo");
        return;
    }
    const double rgbaBytes = double(s.crop->sirina_slike) * s.crop->visina_slike * 4;
    std::vector<double> entry, plain;
    double peak = 0;
    std::vector<uint8_t> rgba;
    for (auto _ : state) {
        // The screen as it is before a picture: nothing held of an earlier one.
        s.crop->finalalnaSlikaMat->mainTexture = nullptr;
        s.Frames(1);
        rgba.clear();
        rgba.shrink_to_fit();
        malloc_trim(0);
        const long before = StatusKb("VmRSS");
        { std::ofstream("/proc/self/clear_refs") << "5"; }  // the high-water mark starts here
        const auto a = Clock::now();
        s.crop->UcitajSliku();
        s.engine->Frame();
        const double dt = std::chrono::duration<double>(Clock::now() - a).count();
        const long hwm = StatusKb("VmHWM");
        if (before > 0 && hwm > 0) peak = std::max(peak, double(hwm - before) * 1024.0);
        entry.push_back(dt);
        state.SetIterationTime(dt);

        const auto b = Clock::now();
        PlainDecode(bytes.value(), rgba);
        plain.push_back(std::chrono::duration<double>(Clock::now() - b).count());
        benchmark::DoNotOptimize(rgba.data());
    }
    const double e = Median(entry), p = Median(plain);
    state.counters["entry_ms"] = e * 1e3;
    state.counters["plain_decode_ms"] = p * 1e3;
    state.counters["entry_over_plain_decode"] = p > 0 ? e / p : 0;
    state.counters["peak_added_over_rgba"] = peak / rgbaBytes;
    state.counters["megapixels"] = rgbaBytes / 4e6;
}
BENCHMARK(BM_CropEntry)->Arg(12)->Arg(48)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_CropEntryFrames(benchmark::State& state) {
    double blocking = 0, longest = 0, arrival = 0, plain = 0, waited = 0;
    std::vector<double> blockingRuns, longestRuns, arrivalRuns, plainRuns, waitedRuns;
    std::string path;
    std::vector<uint8_t> rgba;
    {
        // Blocking reference: the fixed clock's entry frame holds the decode.
        Scena s(0);
        path = s.Photo(double(state.range(0)));
        auto bytes = eng::Files::ReadAll(path);
        if (!bytes.ok()) {
            state.SkipWithError("no photo");
            return;
        }
        for (int i = 0; i < 3; ++i) {
            const auto a = Clock::now();
            Komunikacija::Pozovi("ZapamtiPutanju", path);
            s.engine->Frame();
            blockingRuns.push_back(std::chrono::duration<double>(Clock::now() - a).count());
            s.pocetni->Paljenje_Pocetnog_Ekrana();
            s.Frames(2);
            const auto b = Clock::now();
            PlainDecode(bytes.value(), rgba);
            plainRuns.push_back(std::chrono::duration<double>(Clock::now() - b).count());
        }
    }
    Scena s(0, true);
    const std::string own = s.Photo(double(state.range(0)));
    for (auto _ : state) {
        double most = 0;
        int frames = 0;
        const auto a = Clock::now();
        auto last = a;
        Komunikacija::Pozovi("ZapamtiPutanju", own);
        for (; frames < 100000; ++frames) {
            const bool waiting = s.crop->UcitavaSe();
            s.engine->Frame(1.0 / 60);
            const auto now = Clock::now();
            most = std::max(most, std::chrono::duration<double>(now - last).count());
            last = now;
            if (!waiting) break;  // this frame drew the picture
            std::this_thread::sleep_for(std::chrono::milliseconds(4));  // the rest of a 60 Hz frame
            last = Clock::now();
        }
        arrivalRuns.push_back(std::chrono::duration<double>(last - a).count());
        longestRuns.push_back(most);
        waitedRuns.push_back(frames);
        state.SetIterationTime(most);
        if (s.crop->sirina_slike <= 0) {
            state.SkipWithError("the crop screen did not show the photo");
            return;
        }
        s.pocetni->Paljenje_Pocetnog_Ekrana();
        s.Frames(2);
    }
    blocking = Median(blockingRuns);
    plain = Median(plainRuns);
    longest = Median(longestRuns);
    arrival = Median(arrivalRuns);
    waited = Median(waitedRuns);
    state.counters["blocking_entry_frame_ms"] = blocking * 1e3;
    state.counters["longest_frame_ms"] = longest * 1e3;
    state.counters["longest_over_blocking"] = blocking > 0 ? longest / blocking : 0;
    state.counters["picture_after_ms"] = arrival * 1e3;
    state.counters["picture_after_over_plain_decode"] = plain > 0 ? arrival / plain : 0;
    state.counters["frames_waited"] = waited;
}
BENCHMARK(BM_CropEntryFrames)->Arg(48)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScreenFrames(benchmark::State& state) {
    Scena s(int(state.range(0)));
    const std::string path = s.Photo(12);
    constexpr int kFrames = 61;
    double camera = 0, crop = 0, still = 0, cropMoving = 0, stillMoving = 0;
    for (auto _ : state) {
        s.pocetni->UkljuciKameru("");
        s.Frames(120);  // the camera runs, the effect name has gone
        camera = s.FrameMedian(kFrames);
        Komunikacija::Pozovi("IzIntentaNekeDrugeAplikacije", path);
        s.Frames(90);  // the grid's flash is over
        crop = s.FrameMedian(kFrames);
        cropMoving = s.FrameMedian(kFrames, true);
        eng::Input::FeedKey(eng::Key::C, true);
        s.Frames(1);
        eng::Input::FeedKey(eng::Key::C, false);
        s.Frames(150);  // titles and the effect name are done
        still = s.FrameMedian(kFrames);
        stillMoving = s.FrameMedian(kFrames, true);
        state.SetIterationTime(stillMoving);
        s.pocetni->Paljenje_Pocetnog_Ekrana();
        s.Frames(2);
    }
    state.counters["camera_frame_ms"] = camera * 1e3;
    state.counters["crop_frame_ms"] = crop * 1e3;
    state.counters["still_frame_ms"] = still * 1e3;
    state.counters["crop_moving_ms"] = cropMoving * 1e3;
    state.counters["still_moving_ms"] = stillMoving * 1e3;
    state.counters["crop_over_camera"] = camera > 0 ? crop / camera : 0;
    state.counters["still_over_camera"] = camera > 0 ? still / camera : 0;
    state.counters["crop_moving_over_camera"] = camera > 0 ? cropMoving / camera : 0;
    state.counters["still_moving_over_camera"] = camera > 0 ? stillMoving / camera : 0;
}
BENCHMARK(BM_ScreenFrames)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
