// velmora-fx: the app's effects on picture files, outside the application.
//
//   velmora-fx --effect N IN -o OUT.png            one file
//   velmora-fx --effect N IN... --out-dir DIR      many files (DIR/<base name>.png)
//   velmora-fx --list                              number, name and strip position
//   velmora-fx --export-cube N FILE                an effect's table as a .cube file
//
// An effect is the lookup-table grading of its number plus, for the 38 effects that have
// one, the vignette overlay the app shows over the picture (scaled to cover it). Tables
// and overlays come from the generated assets; when an asset file is missing the same
// table is rebuilt from the look definitions. Many files run in parallel, one file per
// task; a file that cannot be read or written is reported and skipped, the others are
// still done. Outputs are written atomically, so a failure never leaves a partial file.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "platform/files/files.h"
#include "platform/grading/grading.h"
#include "platform/imaging/codec.h"
#include "tools/effect_looks.h"
#include "tools/overlay_blend.h"

namespace {

using eng::Image;
using eng::Lut3D;

constexpr int kUsage = 2;

const char* kHelp =
    "usage: velmora-fx --effect N IN -o OUT.png\n"
    "       velmora-fx --effect N IN... --out-dir DIR\n"
    "       velmora-fx --list\n"
    "       velmora-fx --export-cube N FILE\n"
    "\n"
    "Applies one of the 60 effects to PNG or JPEG files and writes PNG files.\n"
    "\n"
    "  --effect N         effect number 1..60, or a unique effect name (any case)\n"
    "  -o, --output FILE  output file (one input only)\n"
    "  --out-dir DIR      output folder; each output is named after its input, with .png\n"
    "  --no-vignette      leave the effect's vignette overlay out\n"
    "  --lut FILE         grade with this table instead of the effect's own: a .cube file\n"
    "                     (3D) or a 1024x32 strip PNG; the vignette still follows --effect\n"
    "  --list             print every effect: number, name, position on the effect strip\n"
    "  --export-cube N FILE  write effect N's table as a .cube file\n"
    "  --assets DIR       folder of the generated assets (default: the build's assets)\n"
    "  --threads N        worker threads (default: all cores)\n"
    "  -h, --help         this text\n"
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

// Parses a .cube file (3D table, red fastest) into a table.
eng::Result<Lut3D> ParseCube(const std::string& text, const std::string& path) {
    int n = 0;
    float dmin[3] = {0, 0, 0}, dmax[3] = {1, 1, 1};
    std::vector<uint8_t> rgb;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first);
        auto bad = [&](const std::string& what) {
            return eng::Fail(path + ":" + std::to_string(lineNo) + ": " + what);
        };
        if (std::isalpha(static_cast<unsigned char>(line[0]))) {
            char key[64] = {};
            std::sscanf(line.c_str(), "%63s", key);
            std::string k = key;
            if (k == "TITLE") continue;
            if (k == "LUT_3D_SIZE") {
                if (std::sscanf(line.c_str() + k.size(), "%d", &n) != 1 || n < 2 || n > 128)
                    return bad("LUT_3D_SIZE must be 2..128");
                rgb.reserve(size_t(n) * n * n * 3);
                continue;
            }
            if (k == "DOMAIN_MIN" || k == "DOMAIN_MAX") {
                float* d = k == "DOMAIN_MIN" ? dmin : dmax;
                if (std::sscanf(line.c_str() + k.size(), "%f %f %f", &d[0], &d[1], &d[2]) != 3)
                    return bad(k + " needs three numbers");
                continue;
            }
            if (k == "LUT_1D_SIZE") return bad("1D tables are not supported");
            return bad("unknown keyword " + k);
        }
        if (n == 0) return bad("table data before LUT_3D_SIZE");
        float v[3];
        if (std::sscanf(line.c_str(), "%f %f %f", &v[0], &v[1], &v[2]) != 3) return bad("expected three numbers");
        if (rgb.size() >= size_t(n) * n * n * 3) return bad("more entries than LUT_3D_SIZE³");
        for (int c = 0; c < 3; ++c) {
            float t = (v[c] - dmin[c]) / (dmax[c] - dmin[c]);
            rgb.push_back(uint8_t(std::lround(std::clamp(t, 0.0f, 1.0f) * 255.0f)));
        }
    }
    for (int c = 0; c < 3; ++c)
        if (dmin[c] != 0 || dmax[c] != 1) return eng::Fail(path + ": only the domain 0..1 is supported");
    if (n == 0) return eng::Fail(path + ": no LUT_3D_SIZE line");
    if (rgb.size() != size_t(n) * n * n * 3)
        return eng::Fail(path + ": " + std::to_string(rgb.size() / 3) + " entries, expected " +
                         std::to_string(n * n * n));
    return Lut3D::FromData(n, std::move(rgb));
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
    return ParseCube(std::string(bytes.value().begin(), bytes.value().end()), path);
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

struct Job {
    std::string input, output;
};

struct Setup {
    const Lut3D* lut = nullptr;
    const Image* overlay = nullptr;  // nullptr: none
};

// Grades one picture and writes it; an error text on failure.
std::string ProcessFile(const Job& job, const Setup& setup, eng::ThreadPool* pool) {
    auto img = eng::LoadImageFile(job.input);
    if (!img) return img.error();
    Image& pic = img.value();
    eng::GradeImage(pic, {0, 0, pic.width, pic.height}, *setup.lut, pool);
    if (setup.overlay) {
        if (pool && pool->size() > 1) {
            const int rows = pic.height;
            pool->ParallelFor(pool->size() * 2, [&](int part, int parts) {
                overlay_blend::BlendOverlay(pic, *setup.overlay, int(int64_t(rows) * part / parts), int(int64_t(rows) * (part + 1) / parts));
            });
        } else {
            overlay_blend::BlendOverlay(pic, *setup.overlay, 0, pic.height);
        }
    }
    auto st = eng::WritePngFile(job.output, pic, eng::PngLevel::Fast);
    if (!st) return st.error();
    return {};
}

std::string BaseName(const std::string& path) {
    std::string name = eng::Files::FileName(path);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

struct Options {
    std::optional<std::string> effect;
    std::optional<std::string> output, outDir, lutFile, assets;
    std::optional<std::string> exportEffect, exportFile;
    std::vector<std::string> inputs;
    bool noVignette = false, list = false, help = false;
    int threads = 0;
};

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
        } else if (a == "--assets") {
            err = need(o.assets);
        } else if (a == "--threads") {
            std::optional<std::string> t;
            err = need(t);
            if (err.empty()) {
                auto [end, ec] = std::from_chars(t->data(), t->data() + t->size(), o.threads);
                if (ec != std::errc() || end != t->data() + t->size() || o.threads < 1 || o.threads > 1024)
                    err = "--threads needs a number from 1 to 1024";
            }
        } else if (a == "--export-cube") {
            err = need(o.exportEffect);
            if (err.empty()) {
                if (i + 1 >= args.size()) err = "--export-cube needs an effect and a file";
                else o.exportFile = args[++i];
            }
        } else if (a.size() > 1 && a[0] == '-') {
            err = "unknown option " + args[i];
        } else {
            o.inputs.push_back(a);
        }
        if (!err.empty()) return err;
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
    const std::string assets = o.assets.value_or(VELMORA_ASSETS_DIR);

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
        auto st = eng::Files::WriteAll(*o.exportFile, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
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
    if (effect && !o.noVignette) {
        const int v = tabele_efekata::VinjetaZaEfekat(*effect);
        if (v >= 0) {
            overlay = VignetteImage(v, assets);
            setup.overlay = &overlay;
        }
    }

    // Outputs; two inputs with the same base name would overwrite each other.
    std::vector<Job> jobs;
    std::vector<std::string> failures;
    if (o.output) {
        jobs.push_back({o.inputs[0], *o.output});
    } else {
        if (!eng::Files::DirExists(*o.outDir)) {
            auto st = eng::Files::CreateDir(*o.outDir);
            if (!st) {
                std::fprintf(stderr, "velmora-fx: %s\n", st.error().c_str());
                return 1;
            }
        }
        std::set<std::string> names;
        for (const auto& in : o.inputs) {
            std::string out = eng::Files::Join(*o.outDir, BaseName(in) + ".png");
            if (!names.insert(out).second) {
                failures.push_back(in + ": its output " + out + " is already written from another input");
                continue;
            }
            jobs.push_back({in, out});
        }
    }

    eng::ThreadPool pool(o.threads);
    std::mutex mu;
    std::atomic<int> done{0};
    const int total = int(jobs.size());
    const bool progress = total >= 4;
    auto run = [&](const Job& job, eng::ThreadPool* inner) {
        std::string err = ProcessFile(job, setup, inner);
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
        for (const auto& f : failures)
            if (f.find("already written") != std::string::npos) std::fprintf(stderr, "velmora-fx: %s\n", f.c_str());
        return 1;
    }
    return 0;
}
