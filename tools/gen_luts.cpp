// gen_luts <assetsdir>: writes the colour lookup tables and the vignette overlays of the
// 60 effects: <assetsdir>/luts/lut_NN.png (NN = effect number 01..60, 1024 × 32 RGBA
// strips of 32 tiles) and <assetsdir>/vignettes/vignette_VV.png (VV = 00..37, 512 × 512
// RGBA, transparent in the middle). The looks and overlay designs are in effect_looks.h;
// the same parameters always give the same files.
#include <spng.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tools/effect_looks.h"

namespace {

// Encodes RGBA8 pixels as PNG and writes them through a temporary file, so an interrupted
// run never leaves a partial asset behind.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) return false;
    // Has to be set before encoding starts: libspng then collects the PNG in a buffer of its own,
    // so a failed encode never touches the disk.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(width);
    ihdr.height = uint32_t(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    int err = spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (err) {
        std::fprintf(stderr, "gen_luts: encoding %s failed: %s\n", path.c_str(), spng_strerror(err));
        spng_ctx_free(ctx);
        return false;
    }
    size_t len = 0;
    // The caller owns this buffer, which is why it outlives the context freed on the next line and
    // is released with std::free below.
    void* png = spng_get_png_buffer(ctx, &len, &err);
    spng_ctx_free(ctx);
    if (!png) return false;
    const std::string tmp = path + ".part";
    bool ok = false;
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
        ok = std::fwrite(png, 1, len, f) == len;
        // Closing flushes what stdio still holds, so a full disk may show only here. fclose stands
        // first in the expression so that the file is closed even after a short write.
        ok = (std::fclose(f) == 0) && ok;
    }
    std::free(png);
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        std::fprintf(stderr, "gen_luts: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_luts <assetsdir>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    std::error_code ec;
    // The error-code overloads do not throw; a folder that could not be made shows up later as
    // failed writes, which are counted.
    std::filesystem::create_directories(root / "luts", ec);
    std::filesystem::create_directories(root / "vignettes", ec);

    const int luts = tabele_efekata::ukupan_broj_efekata;
    const int vignettes = tabele_efekata::broj_vinjeta;
    std::atomic<int> next{0}, failed{0};
    auto work = [&] {
        // One counter covers both kinds of file: with 60 tables and 38 overlays, 0..59 are tables
        // and 60..97 are vignettes 0..37. fetch_add returns the old value, so no two threads get
        // the same index.
        for (int i; (i = next.fetch_add(1)) < luts + vignettes;) {
            bool ok;
            if (i < luts) {
                const auto strip = effect_looks::TableToStrip(effect_looks::BuildEffectTable(i));
                const int n = effect_looks::kLutSize;
                ok = WritePng((root / "luts" / ("lut_" + TwoDigits(i + 1) + ".png")).string(), strip, n * n, n);
            } else {
                const int v = i - luts;
                ok = WritePng((root / "vignettes" / ("vignette_" + TwoDigits(v) + ".png")).string(),
                              effect_looks::BuildVignette(v, 512), 512, 512);
            }
            if (!ok) failed.fetch_add(1);
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, which becomes one thread; 16
    // cores give 8.
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    // Starts at 1 because the main thread runs work itself. The lambda captures locals by
    // reference, so the joins must come before main returns.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    if (failed.load() != 0) {
        std::fprintf(stderr, "gen_luts: %d files failed\n", failed.load());
        return 1;
    }
    std::printf("gen_luts: %d lookup tables and %d vignettes in %s\n", luts, vignettes, root.string().c_str());
    return 0;
}
