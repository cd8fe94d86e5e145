// velmora-fx: the app's effects on picture files, outside the application.
//
//   velmora-fx --effect N IN -o OUT.png|OUT.jpg    one file ("-" is standard input/output)
//   velmora-fx --effect N IN... --out-dir DIR      many files (DIR/<base name>.png)
//   velmora-fx --sheet OUT.png IN                  every effect on one picture, labelled
//   velmora-fx --list                              number, name and strip position
//   velmora-fx --export-cube N FILE                an effect's table as a .cube file
//
// An effect is the lookup-table grading of its number plus, for the 38 effects that have
// one, the vignette overlay the app shows over the picture (fitted, its edges pinned to
// the picture's edges on pictures that are not square); a strength below 1 mixes the
// result with the original. Tables and overlays come from the generated assets; when an
// asset file is missing the same table is rebuilt from the look definitions.
//
// Files: many files run in parallel, one file per task, admitted by their decoded size
// against a memory budget taken from the memory available; one file alone uses every
// thread (grading in bands, PNG compression in bands). A file that cannot be read or
// written is reported and skipped, the others are still done. Before any work, every
// output is checked: none may be one of the run's inputs, no two may land on the same
// file, and folders, block devices and sockets are refused. Outputs are written
// atomically (FIFOs and character devices directly), so a failure never leaves a partial
// file, and a symbolic link is written through to its target.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <iterator>
#include <charconv>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/effect_tables.h"
#include "platform/base/image.h"
#include "platform/base/log.h"
#include "platform/base/thread_pool.h"
#include "platform/engine/resources.h"
#include "platform/files/files.h"
#include "platform/grading/grading.h"
#include "platform/imaging/codec.h"
#include "platform/imaging/image_probe.h"
#include "platform/imaging/jpeg_rows.h"
#include "platform/imaging/jpeg_writer.h"
#include "platform/imaging/orientation.h"
#include "platform/imaging/png_compact.h"
#include "platform/text/font.h"
#include "platform/text/glyph_cache.h"
#include "platform/text/text_layout.h"
#include "tools/cube_file.h"
#include "tools/effect_looks.h"
#include "tools/fx_files.h"
#include "tools/overlay_blend.h"

namespace {

using eng::Image;
using eng::Lut3D;

constexpr int kUsage = 2;

const char* kHelp =
    "usage: velmora-fx --effect N IN -o OUT\n"
    "       velmora-fx --effect N IN... --out-dir DIR\n"
    "       velmora-fx --sheet OUT IN\n"
    "       velmora-fx --list\n"
    "       velmora-fx --export-cube N FILE\n"
    "\n"
    "Applies one of the 60 effects to PNG or JPEG files and writes PNG or JPEG files.\n"
    "\n"
    "  --effect N         effect number 1..60, or a unique effect name (any case)\n"
    "  -o, --output FILE  output file (one input only); its extension gives the format:\n"
    "                     .png, .jpg or .jpeg; \"-\" writes standard output\n"
    "  --out-dir DIR      output folder; each output is named after its input\n"
    "  --format png|jpg   output format for --out-dir and for -o - (default png)\n"
    "  --quality N        JPEG quality 1..100 (default 92)\n"
    "  --strength S       0..1: how much of the effect; 0 keeps the original (default 1)\n"
    "  --no-vignette      leave the effect's vignette overlay out\n"
    "  --lut FILE         grade with this table instead of the effect's own: a .cube file\n"
    "                     (3D) or a 1024x32 strip PNG; the vignette still follows --effect\n"
    "  --sheet FILE       a contact sheet: every effect on the one input, labelled\n"
    "  --list             print every effect: number, name, position on the effect strip\n"
    "  --export-cube N FILE  write effect N's table as a .cube file\n"
    "  --assets DIR       folder of the generated assets (default: the installed or built assets)\n"
    "  --threads N        worker threads (default: all cores)\n"
    "  --version          the version\n"
    "  -h, --help         this text\n"
    "\n"
    "An input \"-\" is read from standard input. An output never replaces an input of\n"
    "the same run; outputs that would land on the same file get distinct names.\n"
    "\n"
    "Exit status: 0 when every file was done, 1 when any failed, 2 on bad usage.\n";

int Usage(const std::string& message) {
    std::fprintf(stderr, "velmora-fx: %s\n(see velmora-fx --help)\n", message.c_str());
    return kUsage;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Effect index (0..59) from a number or a unique name; an error text otherwise.
std::optional<int> ResolveEffect(std::string_view text, std::string& error) {
    int number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec == std::errc() && end == text.data() + text.size()) {
        if (number < 1 || number > tabele_efekata::ukupan_broj_efekata) {
            error = "effect number " + std::string(text) + " is not in 1..60";
            return std::nullopt;
        }
        return number - 1;
    }
    std::vector<int> hits;
    for (int k = 0; k < tabele_efekata::ukupan_broj_efekata; ++k)
        if (Lower(tabele_efekata::imena_efekata[k]) == Lower(text)) hits.push_back(k);
    if (hits.size() == 1) return hits[0];
    if (hits.empty()) {
        error = "no effect is named \"" + std::string(text) + "\" (velmora-fx --list shows them)";
    } else {
        error = "effect name \"" + std::string(text) + "\" is ambiguous: effects";
        for (size_t i = 0; i < hits.size(); ++i)
            error += (i ? (i + 1 == hits.size() ? " and " : ", ") : " ") + std::to_string(hits[i] + 1);
        error += " carry it; give the number";
    }
    return std::nullopt;
}

// The built-in table of effect index k: the generated strip, or the same look rebuilt.
Lut3D EffectTable(int k, const std::string& assets) {
    const std::string path = eng::Files::Join(assets, "luts/lut_" + TwoDigits(k + 1) + ".png");
    if (eng::Files::FileExists(path)) {
        auto img = eng::LoadImageFile(path);
        if (img.ok()) {
            auto lut = Lut3D::FromStrip(img.value());
            if (lut.ok()) return std::move(lut.value());
            std::fprintf(stderr, "velmora-fx: %s: %s; using the built-in look\n", path.c_str(), lut.error().c_str());
        } else {
            std::fprintf(stderr, "velmora-fx: %s; using the built-in look\n", img.error().c_str());
        }
    }
    return Lut3D::FromData(effect_looks::kLutSize, effect_looks::BuildEffectTable(k));
}

// The overlay of vignette v: the generated image, or the same design rebuilt.
Image VignetteImage(int v, const std::string& assets) {
    const std::string path = eng::Files::Join(assets, "vignettes/vignette_" + TwoDigits(v) + ".png");
    if (eng::Files::FileExists(path)) {
        auto img = eng::LoadImageFile(path);
        if (img.ok()) return std::move(img.value());
        std::fprintf(stderr, "velmora-fx: %s; using the built-in overlay\n", img.error().c_str());
    }
    Image img(512, 512);
    img.pixels = effect_looks::BuildVignette(v, 512);
    return img;
}

eng::Result<Lut3D> LoadExternalTable(const std::string& path) {
    auto bytes = eng::Files::ReadAll(path, size_t(64) << 20);
    if (!bytes) return eng::Fail(bytes.error());
    if (eng::SniffFormat(bytes.value()) != eng::ImageFormat::Unknown) {
        auto img = eng::DecodeImage(bytes.value());
        if (!img) return eng::Fail(img.error() + " in " + path);
        auto lut = Lut3D::FromStrip(img.value());
        if (!lut) return eng::Fail(path + ": " + lut.error());
        return lut;
    }
    const auto& b = bytes.value();
    return cube_file::Parse(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), path);
}

std::string CubeText(const Lut3D& lut, const std::string& title) {
    const int n = lut.size();
    std::string out = "TITLE \"" + title + "\"\n";
    out += "LUT_3D_SIZE " + std::to_string(n) + "\n";
    out += "DOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
    char buf[64];
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const uint8_t* e = lut.entry(r, g, b);
                std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f\n", e[0] / 255.0, e[1] / 255.0, e[2] / 255.0);
                out += buf;
            }
    return out;
}

std::string BaseName(const std::string& path) {
    std::string name = eng::Files::FileName(path);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

enum class Format { Png, Jpeg };

// The format an output's extension names; false for any other extension. Standard
// output, FIFOs and devices need no extension: they take `f` as given (--format).
bool FormatOfName(const std::string& path, Format& f) {
    if (path == "-") return true;
    if (auto resolved = fx_files::ResolveOutput(path); resolved) {
        std::string why;
        if (fx_files::KindOf(resolved.value(), why) == fx_files::OutputKind::Stream) return true;
    }
    const std::string name = Lower(eng::Files::FileName(path));
    const size_t dot = name.find_last_of('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    if (ext == ".png") f = Format::Png;
    else if (ext == ".jpg" || ext == ".jpeg") f = Format::Jpeg;
    else return false;
    return true;
}

struct Job {
    std::string input, output;
    Format format = Format::Png;
};

struct Setup {
    const Lut3D* lut = nullptr;
    const Image* overlay = nullptr;  // nullptr: none
    float strength = 1;
    int quality = eng::kDefaultJpegQuality;
};

// The effect on rows [y0, y1): graded, given their part of the overlay and, below full
// strength, mixed with their own original rows, so the original never needs a copy of
// the whole picture.
void ApplyLookRows(Image& pic, const Setup& s, int y0, int y1) {
    const int k = int(std::lround(std::clamp(s.strength, 0.0f, 1.0f) * 256));
    if (k == 0 || y1 <= y0) return;
    thread_local std::vector<uint8_t> original;
    const size_t bytes = size_t(y1 - y0) * pic.stride();
    if (k < 256) original.assign(pic.row(y0), pic.row(y0) + bytes);
    eng::GradeImage(pic, {0, y0, pic.width, y1 - y0}, *s.lut, nullptr);
    if (s.overlay) overlay_blend::BlendOverlay(pic, *s.overlay, y0, y1);
    if (k < 256) {
        uint8_t* p = pic.row(y0);
        for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t((original[i] * (256 - k) + p[i] * k + 128) >> 8);
    }
}

// The effect on the whole picture, in bands of rows over the pool's threads.
void ApplyLook(Image& pic, const Setup& s, eng::ThreadPool* pool) {
    constexpr int kBandRows = 32;
    const int bands = (pic.height + kBandRows - 1) / kBandRows;
    auto band = [&](int b, int) { ApplyLookRows(pic, s, b * kBandRows, std::min(pic.height, (b + 1) * kBandRows)); };
    if (pool && pool->size() > 1) pool->ParallelFor(bands, band);
    else for (int b = 0; b < bands; ++b) band(b, bands);
}

// One JPEG to PNG with every thread at once, written to `output`. Decoding is the one
// step that cannot be split, so it runs alongside the rest: each band of rows, once
// decoded, is graded, and once it and the band above are graded, it is filtered and
// compressed; compressed bands go to the file in order as soon as the ones before them
// are there, so the file's bytes are never all held at once (an output that is not
// written atomically, standard output or a FIFO, gets them all at the end, so that a
// picture that fails to decode writes nothing there). Any thread does whichever step is
// ready: decoding first (it paces everything else), then writing and compressing (which
// free memory), then grading; with one thread the steps simply take turns. Nothing is
// copied, and the pool's threads are all there is.
// `jpeg` is stored upright (no EXIF turn) and the result is opaque; a picture that is not
// (it cannot be, from a JPEG, but the check is cheap) is encoded again as a whole.
eng::Status GradeAndWriteJpeg(std::vector<uint8_t>& jpeg, const Setup& setup, eng::ThreadPool& pool,
                              const std::string& output) {
    auto opened = eng::JpegRowReader::Open(jpeg);
    if (!opened) return eng::Fail(opened.error());
    eng::JpegRowReader& reader = *opened.value();
    Image pic;
    try {
        pic.Resize(reader.width(), reader.height());
    } catch (const std::exception&) {
        return eng::Fail("out of memory for a " + std::to_string(reader.width()) + "x" + std::to_string(reader.height()) +
                         " picture");
    }
    auto out = fx_files::OutputFile::Open(output);
    if (!out) return eng::Fail(out.error());
    fx_files::OutputFile& file = *out.value();
    eng::PngBandWriter writer(pic, true, pool.size());
    const int bands = writer.bands();
    // Bands are decoded in order, so the ones ready for grading are [nextGrade..decoded);
    // a band is ready for compressing once it and the band above are graded, and the
    // thread that grades the later of the two queues it. Bands [0, encoded) are all
    // compressed, and [0, written) handed to the file by one thread at a time. Every step
    // holds the lock only to take or hand over work, so the decoder, which paces
    // everything, never waits long.
    std::mutex mu;
    std::condition_variable changed;
    int decoded = 0, nextGrade = 0, encoded = 0, written = 0;
    bool decoding = false, writing = false;
    std::vector<bool> isGraded(size_t(bands), false), isEncoded(size_t(bands), false);
    std::vector<int> toEncode;
    std::string error;
    std::atomic<bool> translucent{false};
    eng::BytePieces held;  // what a non-atomic output gets at the end
    auto worker = [&](int, int) {
        std::unique_lock<std::mutex> lock(mu);
        for (;;) {
            if (!error.empty() || written == bands) return;
            if (!decoding && decoded < bands) {
                // The decoder keeps decoding to the end, in one thread's caches.
                decoding = true;
                while (decoded < bands && error.empty()) {
                    const int b = decoded;
                    lock.unlock();
                    eng::Status st = reader.ReadRows(pic, writer.BandBegin(b + 1) - writer.BandBegin(b));
                    lock.lock();
                    if (!st) {
                        error = st.error();
                        changed.notify_all();
                    } else {
                        ++decoded;
                        changed.notify_one();
                    }
                }
                decoding = false;
                continue;
            }
            if (!writing && written < encoded) {
                writing = true;
                eng::BytePieces ready;
                const bool ok = writer.TakeReady(encoded, ready);
                const int upTo = encoded;
                lock.unlock();
                eng::Status st = ok ? eng::Status() : eng::Status(eng::Fail("Png: out of memory or compression failed"));
                if (st && file.Atomic()) st = file.Write(ready);
                else if (st) std::move(ready.begin(), ready.end(), std::back_inserter(held));
                ready.clear();
                lock.lock();
                writing = false;
                if (!st) error = st.error();
                written = upTo;
                if (!error.empty() || written == bands) changed.notify_all();
                continue;
            }
            if (!toEncode.empty()) {
                const int b = toEncode.back();
                toEncode.pop_back();
                lock.unlock();
                writer.EncodeBand(b);
                lock.lock();
                isEncoded[size_t(b)] = true;
                const int before = encoded;
                while (encoded < bands && isEncoded[size_t(encoded)]) ++encoded;
                if (encoded > before && writing) changed.notify_one();  // for after this write
                continue;
            }
            if (nextGrade < decoded) {
                const int g = nextGrade++;
                lock.unlock();
                const int y0 = writer.BandBegin(g), y1 = writer.BandBegin(g + 1);
                ApplyLookRows(pic, setup, y0, y1);
                for (int y = y0; y < y1 && !translucent.load(std::memory_order_relaxed); ++y) {
                    const uint8_t* r = pic.row(y);
                    uint8_t all = 255;
                    for (int x = 0; x < pic.width; ++x) all &= r[4 * x + 3];
                    if (all != 255) translucent.store(true);
                }
                lock.lock();
                isGraded[size_t(g)] = true;
                if (g == 0 || isGraded[size_t(g - 1)]) toEncode.push_back(g);
                if (g + 1 < bands && isGraded[size_t(g + 1)]) {
                    toEncode.push_back(g + 1);
                    changed.notify_one();  // two to do: this thread takes one
                }
                continue;
            }
            changed.wait(lock);
        }
    };
    pool.ParallelFor(pool.size(), worker);
    if (!error.empty()) return eng::Fail(error);
    std::vector<uint8_t>().swap(jpeg);
    if (translucent.load()) {
        // Not what a JPEG gives: the RGB file made so far is dropped, the picture encoded
        // again as a whole. An output that is not atomic has had nothing yet.
        held.clear();
        auto whole = eng::EncodePngCompact(pic, &pool);
        if (!whole) return eng::Fail(whole.error());
        if (!file.Atomic()) {
            if (auto st = file.Write(whole.value()); !st) return st;
            return file.Commit();
        }
        out.value().reset();
        return fx_files::WriteOutput(output, whole.value());
    }
    auto tail = writer.Finish();
    if (!tail) return eng::Fail(tail.error());
    if (!file.Atomic()) {
        std::move(tail.value().begin(), tail.value().end(), std::back_inserter(held));
        if (auto st = file.Write(held); !st) return st;
    } else if (auto st = file.Write(tail.value()); !st) {
        return st;
    }
    return file.Commit();
}

// Reads a whole input: a file, or standard input for "-".
eng::Result<std::vector<uint8_t>> ReadInput(const std::string& path) {
    if (path != "-") return eng::Files::ReadAll(path);
    std::vector<uint8_t> data;
    uint8_t buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return eng::Fail(std::string("cannot read standard input: ") + std::strerror(errno));
        }
        if (n == 0) break;
        if (data.size() + size_t(n) > (size_t(1) << 31)) return eng::Fail("standard input is larger than 2 GB");
        data.insert(data.end(), buf, buf + n);
    }
    return data;
}

// JPEG has no transparency: see-through pixels are laid over white, as on a page.
void FlattenOnWhite(Image& pic) {
    for (size_t i = 0; i < pic.pixels.size(); i += 4) {
        const unsigned a = pic.pixels[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) pic.pixels[i + c] = uint8_t((pic.pixels[i + c] * a + 255 * (255 - a) + 127) / 255);
        pic.pixels[i + 3] = 255;
    }
}

eng::Result<eng::BytePieces> Encode(Image& pic, Format format, int quality, eng::ThreadPool* pool) {
    if (format == Format::Jpeg) {
        FlattenOnWhite(pic);
        auto jpg = eng::EncodeJpeg(pic, quality);
        if (!jpg) return eng::Fail(jpg.error());
        eng::BytePieces one;
        one.push_back(std::move(jpg.value()));
        return one;
    }
    return eng::EncodePngCompact(pic, pool);
}

// Memory one file takes at its peak, from its decoded size: the picture (4 bytes a
// pixel), the bands being filtered and the compressed output (all of it until written
// when the output is not a file, otherwise the bands not yet written).
uint64_t CostOf(const eng::PictureSize& size, size_t fileBytes) {
    return uint64_t(size.width) * uint64_t(size.height) * 8 + fileBytes;
}

// Grades one picture and writes it; an error text on failure.
std::string ProcessFile(const Job& job, const Setup& setup, eng::ThreadPool* pool, fx_files::MemoryBudget& budget) {
    auto bytes = ReadInput(job.input);
    if (!bytes) return bytes.error();
    eng::PictureSize size;
    if (!eng::ProbePictureSize(bytes.value(), size)) size = {1, 1};  // decoding names the fault
    const uint64_t cost = CostOf(size, bytes.value().size());
    budget.Acquire(cost);
    struct Release {
        fx_files::MemoryBudget& b;
        uint64_t c;
        ~Release() { b.Release(c); }
    } release{budget, cost};

    if (job.format == Format::Png && pool && pool->size() > 1 &&
        eng::SniffFormat(bytes.value()) == eng::ImageFormat::Jpeg && eng::JpegOrientation(bytes.value()) == 1) {
        auto st = GradeAndWriteJpeg(bytes.value(), setup, *pool, job.output);
        if (!st) return st.error();
        return {};
    }
    auto img = eng::DecodeImage(bytes.value());
    std::vector<uint8_t>().swap(bytes.value());
    if (!img) return img.error();
    Image& pic = img.value();
    ApplyLook(pic, setup, pool);
    auto out = fx_files::OutputFile::Open(job.output);
    if (!out) return out.error();
    fx_files::OutputFile& file = *out.value();
    eng::Status st;
    if (job.format == Format::Png && file.Atomic()) {
        // A file written atomically takes the PNG as it is made; any other output gets it
        // whole at the end, so that a failure never leaves part of it there.
        st = eng::EncodePngCompactTo(pic, pool, [&](eng::BytePieces& p) { return file.Write(p); });
    } else {
        auto encoded = Encode(pic, job.format, setup.quality, pool);
        if (!encoded) return encoded.error();
        std::vector<uint8_t>().swap(pic.pixels);
        st = file.Write(encoded.value());
    }
    if (st) st = file.Commit();
    if (!st) return st.error();
    return {};
}

// ---- contact sheet --------------------------------------------------------------------

// Area-average reduction (or nearest enlargement) of `src` to w x h.
Image Scaled(const Image& src, int w, int h) {
    Image out(w, h);
    for (int y = 0; y < h; ++y) {
        const int sy0 = int(int64_t(y) * src.height / h), sy1 = std::max(sy0 + 1, int(int64_t(y + 1) * src.height / h));
        for (int x = 0; x < w; ++x) {
            const int sx0 = int(int64_t(x) * src.width / w), sx1 = std::max(sx0 + 1, int(int64_t(x + 1) * src.width / w));
            uint32_t sum[4] = {};
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    const uint8_t* p = src.at(sx, sy);
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            const uint32_t n = uint32_t((sy1 - sy0) * (sx1 - sx0));
            uint8_t* q = out.at(x, y);
            for (int c = 0; c < 4; ++c) q[c] = uint8_t((sum[c] + n / 2) / n);
        }
    }
    return out;
}

// Draws one line of text with its top-left corner at (x, y), clipped to the picture.
void DrawText(Image& img, const std::string& text, int x, int y, int em, const uint8_t rgb[3]) {
    eng::text::GlyphSource* glyphs = eng::text::GlyphsOf(eng::Font::Get(eng::FontKind::Normal).get());
    if (!glyphs) return;
    std::vector<eng::text::StyledChar> chars;
    eng::text::ParseRichText(text, false, eng::Color::White(), chars);
    const int baseline = y + int(std::lround(glyphs->Metrics().ascender * float(em)));
    float pen = float(x);
    for (const auto& c : chars) {
        const eng::text::Glyph* g = glyphs->GetGlyph(c.codePoint, em, false);
        if (!g) continue;
        const int gx = int(std::lround(pen)) + g->left, gy = baseline - g->top;
        for (int j = 0; j < g->height; ++j)
            for (int i = 0; i < g->width; ++i) {
                const int px = gx + i, py = gy + j;
                if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
                const unsigned a = g->coverage[size_t(j) * size_t(g->pitch) + size_t(i)];
                uint8_t* p = img.at(px, py);
                for (int ch = 0; ch < 3; ++ch) p[ch] = uint8_t((p[ch] * (255 - a) + rgb[ch] * a + 127) / 255);
            }
        pen += g->advance;
    }
}

// Every effect on a small copy of the picture, ten to a row, with "number name" under
// each; the order is the effects' numbers.
eng::Result<Image> ContactSheet(const Image& pic, const std::string& assets, bool vignettes, float strength,
                                eng::ThreadPool* pool) {
    constexpr int kColumns = 10, kTileLong = 240, kGap = 12, kLabel = 30;
    const int total = tabele_efekata::ukupan_broj_efekata;
    const int rows = (total + kColumns - 1) / kColumns;
    int tw = kTileLong, th = std::max(1, int(std::lround(double(kTileLong) * pic.height / pic.width)));
    if (th > kTileLong) {
        th = kTileLong;
        tw = std::max(1, int(std::lround(double(kTileLong) * pic.width / pic.height)));
    }
    const Image thumb = Scaled(pic, tw, th);
    const int cellW = kTileLong + kGap, cellH = th + kLabel + kGap;
    Image sheet(kGap + kColumns * cellW, kGap + rows * cellH);
    sheet.Fill(28, 28, 30, 255);
    std::vector<Image> tiles(static_cast<size_t>(total) + 0);
    std::vector<Lut3D> luts;
    std::vector<Image> overlays(static_cast<size_t>(total) + 0);
    luts.reserve(size_t(total));
    for (int e = 0; e < total; ++e) {
        luts.push_back(EffectTable(e, assets));
        const int v = tabele_efekata::VinjetaZaEfekat(e);
        if (vignettes && v >= 0) overlays[size_t(e)] = VignetteImage(v, assets);
    }
    auto tile = [&](int e, int) {
        Image t = thumb;
        Setup s;
        s.lut = &luts[size_t(e)];
        s.overlay = overlays[size_t(e)].empty() ? nullptr : &overlays[size_t(e)];
        s.strength = strength;
        ApplyLook(t, s, nullptr);
        tiles[size_t(e)] = std::move(t);
    };
    if (pool) pool->ParallelFor(total, tile);
    else for (int e = 0; e < total; ++e) tile(e, total);
    const uint8_t white[3] = {235, 235, 235};
    for (int e = 0; e < total; ++e) {
        const int cx = kGap + (e % kColumns) * cellW, cy = kGap + (e / kColumns) * cellH;
        const int ox = cx + (kTileLong - tw) / 2;
        for (int y = 0; y < th; ++y)
            std::memcpy(sheet.at(ox, cy + y), tiles[size_t(e)].row(y), size_t(tw) * 4);
        DrawText(sheet, std::to_string(e + 1) + "  " + tabele_efekata::imena_efekata[e], cx + 2, cy + th + 6, 16, white);
    }
    return sheet;
}

struct Options {
    std::optional<std::string> effect;
    std::optional<std::string> output, outDir, lutFile, assets, sheet, format;
    std::optional<std::string> exportEffect, exportFile;
    std::vector<std::string> inputs;
    bool noVignette = false, list = false, help = false, version = false;
    int threads = 0;
    int quality = eng::kDefaultJpegQuality;
    float strength = 1;
};

bool ParseInt(const std::string& t, int lo, int hi, int& out) {
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return ec == std::errc() && end == t.data() + t.size() && out >= lo && out <= hi;
}

// Parses the command line; an error text on bad usage.
std::string Parse(int argc, char** argv, Options& o) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::optional<std::string> inlineValue;
        if (a.rfind("--", 0) == 0) {
            size_t eq = a.find('=');
            if (eq != std::string::npos) {
                inlineValue = a.substr(eq + 1);
                a.resize(eq);
            }
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        auto need = [&](std::optional<std::string>& slot) -> std::string {
            auto v = value();
            if (!v) return a + " needs a value";
            slot = *v;
            return {};
        };
        std::string err;
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--no-vignette") {
            o.noVignette = true;
        } else if (a == "--effect") {
            err = need(o.effect);
        } else if (a == "-o" || a == "--output") {
            err = need(o.output);
        } else if (a == "--out-dir") {
            err = need(o.outDir);
        } else if (a == "--lut") {
            err = need(o.lutFile);
        } else if (a == "--sheet") {
            err = need(o.sheet);
        } else if (a == "--format") {
            err = need(o.format);
            if (err.empty()) {
                const std::string f = Lower(*o.format);
                if (f != "png" && f != "jpg" && f != "jpeg") err = "--format must be png, jpg or jpeg";
            }
        } else if (a == "--assets") {
            err = need(o.assets);
        } else if (a == "--quality") {
            std::optional<std::string> t;
            err = need(t);
            if (err.empty() && !ParseInt(*t, 1, 100, o.quality)) err = "--quality needs a number from 1 to 100";
        } else if (a == "--strength") {
            std::optional<std::string> t;
            err = need(t);
            if (err.empty()) {
                char* end = nullptr;
                const float s = std::strtof(t->c_str(), &end);
                if (t->empty() || end != t->c_str() + t->size() || !(s >= 0 && s <= 1))
                    err = "--strength needs a number from 0 to 1";
                else o.strength = s;
            }
        } else if (a == "--threads") {
            std::optional<std::string> t;
            err = need(t);
            if (err.empty() && !ParseInt(*t, 1, 1024, o.threads)) err = "--threads needs a number from 1 to 1024";
        } else if (a == "--export-cube") {
            err = need(o.exportEffect);
            if (err.empty()) {
                if (i + 1 >= args.size()) err = "--export-cube needs an effect and a file";
                else o.exportFile = args[++i];
            }
        } else if (a == "-") {
            o.inputs.push_back(a);
        } else if (a.size() > 1 && a[0] == '-') {
            err = "unknown option " + args[i];
        } else {
            o.inputs.push_back(a);
        }
        if (!err.empty()) return err;
    }
    return {};
}

// The identities of the run's input files (those that exist; "-" has none).
std::vector<fx_files::FileId> InputIds(const Options& o) {
    std::vector<fx_files::FileId> ids;
    std::vector<std::string> all = o.inputs;
    if (o.lutFile) all.push_back(*o.lutFile);
    for (const auto& in : all) {
        fx_files::FileId id;
        if (in != "-" && fx_files::IdOf(in, id)) ids.push_back(id);
    }
    return ids;
}

// Where an output lands, for telling two outputs apart: the existing file's identity, or
// the absolute path of a file still to be made.
struct Landing {
    bool exists = false;
    fx_files::FileId id;
    std::string path;
    bool operator==(const Landing& o) const { return exists == o.exists && (exists ? id == o.id : path == o.path); }
};

// Checks one output before any work: an error text when it must not be written.
std::string CheckOutput(const std::string& out, const std::vector<fx_files::FileId>& inputs, Landing& landing) {
    if (out == "-") return {};
    auto resolved = fx_files::ResolveOutput(out);
    if (!resolved) return resolved.error();
    std::string why;
    if (fx_files::KindOf(resolved.value(), why) == fx_files::OutputKind::Refused)
        return "will not write " + out + ": it " + why;
    landing = {};
    if (fx_files::IdOf(resolved.value(), landing.id)) {
        landing.exists = true;
        for (const auto& id : inputs)
            if (id == landing.id) return "will not write " + out + ": it is an input of this run";
    } else {
        std::error_code ec;
        landing.path = std::filesystem::weakly_canonical(std::filesystem::absolute(resolved.value()), ec).string();
        if (ec) landing.path = resolved.value();
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    // Library log lines below errors are noise for a command-line tool.
    eng::Log::SetStderrLevel(eng::LogLevel::Error);
    Options o;
    if (std::string err = Parse(argc, argv, o); !err.empty()) return Usage(err);
    if (o.help || argc == 1) {
        std::fputs(kHelp, o.help ? stdout : stderr);
        return o.help ? 0 : kUsage;
    }
    if (o.version) {
        std::printf("velmora-fx %s\n", VELMORA_VERSION_NAME);
        return 0;
    }
    const std::string assets = o.assets.value_or(eng::Resources::DefaultAssetsDir());

    if (o.list) {
        for (int k = 0; k < tabele_efekata::ukupan_broj_efekata; ++k)
            std::printf("%2d  %-10s  position %2d\n", k + 1, tabele_efekata::imena_efekata[k],
                        tabele_efekata::PozicijaEfekta(k));
        return 0;
    }

    if (o.exportEffect) {
        std::string err;
        auto k = ResolveEffect(*o.exportEffect, err);
        if (!k) return Usage(err);
        const Lut3D lut = EffectTable(*k, assets);
        const std::string text = CubeText(lut, "Velmora " + TwoDigits(*k + 1) + " " + tabele_efekata::imena_efekata[*k]);
        auto st = fx_files::WriteOutput(*o.exportFile, {std::vector<uint8_t>(text.begin(), text.end())});
        if (!st) {
            std::fprintf(stderr, "velmora-fx: %s\n", st.error().c_str());
            return 1;
        }
        return 0;
    }

    if (std::count(o.inputs.begin(), o.inputs.end(), std::string("-")) > 1)
        return Usage("standard input (\"-\") can be read only once");
    const Format chosen = o.format && Lower(*o.format) != "png" ? Format::Jpeg : Format::Png;
    const std::vector<fx_files::FileId> inputIds = InputIds(o);
    eng::ThreadPool pool(o.threads);

    if (o.sheet) {
        if (o.effect || o.lutFile || o.output || o.outDir) return Usage("--sheet shows every effect: give it one input and no -o, --out-dir, --effect or --lut");
        if (o.inputs.size() != 1) return Usage("--sheet takes one input");
        Format f = chosen;
        if (!FormatOfName(*o.sheet, f))
            return Usage("cannot tell the format of " + *o.sheet + ": name it .png, .jpg or .jpeg");
        Landing landing;
        if (std::string err = CheckOutput(*o.sheet, inputIds, landing); !err.empty()) return Usage(err);
        auto bytes = ReadInput(o.inputs[0]);
        if (!bytes) {
            std::fprintf(stderr, "velmora-fx: %s\n", bytes.error().c_str());
            return 1;
        }
        auto img = eng::DecodeImage(bytes.value());
        if (!img) {
            std::fprintf(stderr, "velmora-fx: %s: %s\n", o.inputs[0].c_str(), img.error().c_str());
            return 1;
        }
        auto sheet = ContactSheet(img.value(), assets, !o.noVignette, o.strength, &pool);
        auto file = sheet ? Encode(sheet.value(), f, o.quality, &pool) : eng::Result<eng::BytePieces>(eng::Fail(sheet.error()));
        eng::Status st = file ? fx_files::WriteOutput(*o.sheet, file.value()) : eng::Status(eng::Fail(file.error()));
        if (!st) {
            std::fprintf(stderr, "velmora-fx: %s\n", st.error().c_str());
            return 1;
        }
        return 0;
    }

    if (!o.effect && !o.lutFile) return Usage("give an effect (--effect N) or a table (--lut FILE)");
    if (o.inputs.empty()) return Usage("no input files");
    if (o.output && o.outDir) return Usage("give either -o or --out-dir, not both");
    if (o.output && o.inputs.size() != 1) return Usage("-o takes one input; use --out-dir for several");
    if (!o.output && !o.outDir) return Usage("give an output: -o FILE or --out-dir DIR");

    std::optional<int> effect;
    if (o.effect) {
        std::string err;
        effect = ResolveEffect(*o.effect, err);
        if (!effect) return Usage(err);
    }

    // Every output is settled before any work: its format, that it replaces no input and
    // that no two land on the same file.
    std::vector<Job> jobs;
    if (o.output) {
        Job job{o.inputs[0], *o.output, chosen};
        if (!FormatOfName(*o.output, job.format))
            return Usage("cannot tell the output format of " + *o.output + ": name it .png, .jpg or .jpeg");
        Landing landing;
        if (std::string err = CheckOutput(*o.output, inputIds, landing); !err.empty()) return Usage(err);
        jobs.push_back(job);
    } else {
        if (!eng::Files::DirExists(*o.outDir)) {
            auto st = eng::Files::CreateDir(*o.outDir);
            if (!st) {
                std::fprintf(stderr, "velmora-fx: %s\n", st.error().c_str());
                return 1;
            }
        }
        const std::string ext = chosen == Format::Jpeg ? ".jpg" : ".png";
        std::vector<Landing> taken;
        for (const auto& in : o.inputs) {
            const std::string base = in == "-" ? "stdin" : BaseName(in);
            std::string out, err;
            Landing landing;
            // The plain name, or the first free "name-2", "name-3"... when the plain one
            // is an input or another input's output.
            for (int n = 1; n < 10000; ++n) {
                out = eng::Files::Join(*o.outDir, base + (n == 1 ? "" : "-" + std::to_string(n)) + ext);
                err = CheckOutput(out, inputIds, landing);
                const bool clash = std::find(taken.begin(), taken.end(), landing) != taken.end();
                if (err.empty() && !clash) break;
                if (!err.empty() && err.find("is an input") == std::string::npos) break;
                err.clear();
                out.clear();
            }
            if (!err.empty()) return Usage(err);
            if (out.empty()) return Usage("no free output name for " + in);
            if (out != eng::Files::Join(*o.outDir, base + ext))
                std::fprintf(stderr, "velmora-fx: %s is written as %s (the plain name is taken)\n", in.c_str(), out.c_str());
            taken.push_back(landing);
            jobs.push_back({in, out, chosen});
        }
    }

    Lut3D lut = Lut3D::Identity(2);
    if (o.lutFile) {
        auto ext = LoadExternalTable(*o.lutFile);
        if (!ext) {
            std::fprintf(stderr, "velmora-fx: %s\n", ext.error().c_str());
            return kUsage;
        }
        lut = std::move(ext.value());
    } else {
        lut = EffectTable(*effect, assets);
    }
    Image overlay;
    Setup setup;
    setup.lut = &lut;
    setup.strength = o.strength;
    setup.quality = o.quality;
    if (effect && !o.noVignette) {
        const int v = tabele_efekata::VinjetaZaEfekat(*effect);
        if (v >= 0) {
            overlay = VignetteImage(v, assets);
            setup.overlay = &overlay;
        }
    }

    // Three quarters of what is available, so the rest of the machine keeps some room.
    fx_files::MemoryBudget budget(fx_files::AvailableMemory() / 4 * 3);
    std::vector<std::string> failures;
    std::mutex mu;
    int done = 0;
    const int total = int(jobs.size());
    const bool progress = total >= 4;
    auto run = [&](const Job& job, eng::ThreadPool* inner) {
        std::string err = ProcessFile(job, setup, inner, budget);
        std::lock_guard<std::mutex> lock(mu);
        int n = ++done;
        if (!err.empty()) {
            failures.push_back(job.input + ": " + err);
            std::fprintf(stderr, "velmora-fx: %s: %s\n", job.input.c_str(), err.c_str());
        }
        if (progress) std::fprintf(stderr, "[%d/%d] %s\n", n, total, eng::Files::FileName(job.input).c_str());
    };
    if (total == 1) {
        run(jobs[0], &pool);  // one picture: its rows over all threads
    } else if (total > 1) {
        pool.ParallelFor(total, [&](int i, int) { run(jobs[size_t(i)], nullptr); });
    }

    if (!failures.empty()) {
        std::fprintf(stderr, "velmora-fx: %zu of %zu files failed\n", failures.size(), o.inputs.size());
        return 1;
    }
    return 0;
}
