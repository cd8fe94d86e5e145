// The 60 looks judged the way a user sees them, on real photographs (people, rooms, a
// night scene, landscapes and close-ups): every two effects are clearly different, every
// effect clearly differs from the picture, none burns a normally exposed photograph
// unless it is a high-contrast look, every table is smooth, skin keeps a plausible hue,
// and docs/effects.md describes each look with what it is allowed to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/effect_tables.h"
#include "platform/base/image.h"
#include "platform/base/thread_pool.h"
#include "platform/imaging/codec.h"
#include "tests/tools/look_metrics.h"
#include "tools/effect_looks.h"

namespace {

using look_metrics::Lab;
constexpr int kEffects = tabele_efekata::ukupan_broj_efekata;
constexpr int kN = effect_looks::kLutSize;

struct Photo {
    const char* path;
    bool normallyExposed;  // the night scene is not: it is mostly black on purpose
};

// Debian's mate-backgrounds (nature) and the sample photographs that scripts/install-deps
// unpacks from python3-skimage (a portrait, rooms, a pet, a night launch).
const Photo kPhotos[] = {
    {"/usr/local/share/velmora/test-photos/astronaut.png", true},
    {"/usr/local/share/velmora/test-photos/coffee.png", true},
    {"/usr/local/share/velmora/test-photos/chelsea.png", true},
    {"/usr/local/share/velmora/test-photos/motorcycle_left.png", true},
    {"/usr/local/share/velmora/test-photos/rocket.jpg", false},
    {"/usr/share/backgrounds/mate/nature/Dune.jpg", true},
    {"/usr/share/backgrounds/mate/nature/Storm.jpg", true},
    {"/usr/share/backgrounds/mate/nature/LadyBird.jpg", true},
    {"/usr/share/backgrounds/mate/nature/Garden.jpg", true},
};
constexpr size_t kPhotoCount = sizeof kPhotos / sizeof kPhotos[0];

// The cheeks of the portrait (astronaut.png, 512 × 512): real skin under real light.
struct Box {
    int x, y, w, h;
};
const Box kCheeks[] = {{185, 115, 22, 22}, {237, 115, 18, 20}};

// Box-filters a picture down so its longer side is at most `side` pixels; RGB bytes.
struct Small {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
Small Downscale(const eng::Image& img, int side) {
    const int step = std::max(1, (std::max(img.width, img.height) + side - 1) / side);
    Small s;
    s.width = img.width / step;
    s.height = img.height / step;
    s.rgb.reserve(size_t(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int j = 0; j < step; ++j)
                    for (int i = 0; i < step; ++i) sum += img.at(x * step + i, y * step + j)[c];
                s.rgb.push_back(uint8_t((sum + step * step / 2) / (step * step)));
            }
    return s;
}

bool Clipped(const uint8_t* p) { return (p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255); }

// Everything the tests look at, worked out once: the tables, each photograph small, and
// its colours in CIELAB as it is and through every effect.
struct Set {
    std::vector<std::vector<uint8_t>> tables;
    std::vector<Small> photos;
    std::vector<std::vector<Lab>> original;             // [photo][pixel]
    std::vector<std::vector<std::vector<Lab>>> graded;  // [effect][photo][pixel]
    std::vector<std::vector<double>> clippedShare;      // [effect][photo]: newly clipped pixels
    std::vector<std::array<uint8_t, 3>> cheeks;         // mean colour of each cheek
    std::string missing;                                // photographs that did not load
};

const Set& TheSet() {
    static const Set set = [] {
        Set s;
        for (int k = 0; k < kEffects; ++k) s.tables.push_back(effect_looks::BuildEffectTable(k));
        for (const Photo& p : kPhotos) {
            auto img = eng::LoadImageFile(p.path);
            if (!img) {
                s.missing += std::string(" ") + p.path;
                s.photos.emplace_back();
                continue;
            }
            s.photos.push_back(Downscale(*img, 48));
            if (s.photos.size() == 1) {
                for (const Box& b : kCheeks) {
                    int sum[3] = {0, 0, 0};
                    for (int y = b.y; y < b.y + b.h; ++y)
                        for (int x = b.x; x < b.x + b.w; ++x)
                            for (int c = 0; c < 3; ++c) sum[c] += img->at(x, y)[c];
                    const int n = b.w * b.h;
                    s.cheeks.push_back({uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)});
                }
            }
        }
        s.original.resize(kPhotoCount);
        s.graded.assign(kEffects, std::vector<std::vector<Lab>>(kPhotoCount));
        s.clippedShare.assign(kEffects, std::vector<double>(kPhotoCount, 0));
        for (size_t p = 0; p < kPhotoCount; ++p) {
            const Small& ph = s.photos[p];
            for (size_t i = 0; i < ph.rgb.size(); i += 3) s.original[p].push_back(look_metrics::ToLab(ph.rgb[i], ph.rgb[i + 1], ph.rgb[i + 2]));
        }
        eng::ThreadPool::Shared().ParallelFor(kEffects, [&](int k, int) {
            for (size_t p = 0; p < kPhotoCount; ++p) {
                const Small& ph = s.photos[p];
                int clipped = 0;
                for (size_t i = 0; i < ph.rgb.size(); i += 3) {
                    const auto out = look_metrics::Lookup(s.tables[size_t(k)], kN, &ph.rgb[i]);
                    s.graded[size_t(k)][p].push_back(look_metrics::ToLab(out[0], out[1], out[2]));
                    if (Clipped(out.data()) && !Clipped(&ph.rgb[i])) ++clipped;
                }
                if (!ph.rgb.empty()) s.clippedShare[size_t(k)][p] = double(clipped) * 3 / double(ph.rgb.size());
            }
        });
        return s;
    }();
    return set;
}

// Mean CIEDE2000 between two gradings of the set, each photograph weighing the same.
double MeanDifference(const std::vector<std::vector<Lab>>& a, const std::vector<std::vector<Lab>>& b) {
    double total = 0;
    for (size_t p = 0; p < a.size(); ++p) {
        double sum = 0;
        for (size_t i = 0; i < a[p].size(); ++i) sum += look_metrics::DeltaE2000(a[p][i], b[p][i]);
        total += sum / double(a[p].size());
    }
    return total / double(a.size());
}

std::string Label(int k) { return std::to_string(k + 1) + " " + tabele_efekata::imena_efekata[k]; }

class Looks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TheSet().missing.empty()) << "photographs missing (scripts/install-deps installs them):" << TheSet().missing;
    }
    static unsigned Traits(int k) { return effect_looks::Looks()[size_t(k)].traits; }
};

TEST_F(Looks, EveryPairOfEffectsAndEveryEffectAndThePictureAreClearlyDifferent) {
    const Set& s = TheSet();
    ASSERT_GE(kPhotoCount, 6u);
    std::vector<double> toOriginal(kEffects);
    for (int k = 0; k < kEffects; ++k) toOriginal[size_t(k)] = MeanDifference(s.graded[size_t(k)], s.original);
    std::vector<std::pair<int, int>> pairs;
    for (int a = 0; a < kEffects; ++a)
        for (int b = a + 1; b < kEffects; ++b) pairs.emplace_back(a, b);
    std::vector<double> between(pairs.size());
    eng::ThreadPool::Shared().ParallelFor(64, [&](int part, int parts) {
        for (size_t i = size_t(part); i < pairs.size(); i += size_t(parts))
            between[i] = MeanDifference(s.graded[size_t(pairs[i].first)], s.graded[size_t(pairs[i].second)]);
    });
    double closestPair = 1e9, closestToPicture = 1e9;
    for (int k = 0; k < kEffects; ++k) {
        closestToPicture = std::min(closestToPicture, toOriginal[size_t(k)]);
        EXPECT_GE(toOriginal[size_t(k)], 6.0) << Label(k) << " is hardly different from the picture";
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        closestPair = std::min(closestPair, between[i]);
        EXPECT_GE(between[i], 5.0) << Label(pairs[i].first) << " and " << Label(pairs[i].second) << " look alike";
    }
    RecordProperty("closest_pair", std::to_string(closestPair));
    RecordProperty("closest_to_picture", std::to_string(closestToPicture));
    // The measure itself: an effect against itself is no difference at all.
    EXPECT_EQ(MeanDifference(s.graded[0], s.graded[0]), 0.0);
}

TEST_F(Looks, OnlyHighContrastLooksBurnANormallyExposedPhotograph) {
    const Set& s = TheSet();
    for (int k = 0; k < kEffects; ++k) {
        if (Traits(k) & effect_looks::kHighContrast) continue;
        for (size_t p = 0; p < kPhotoCount; ++p) {
            if (!kPhotos[p].normallyExposed) continue;
            EXPECT_LE(s.clippedShare[size_t(k)][p], 0.01)
                << Label(k) << " clips " << s.clippedShare[size_t(k)][p] * 100 << " % of " << kPhotos[p].path
                << " to black or white";
        }
    }
    // The high-contrast looks are what they say they are: Noir burns the coffee photograph.
    EXPECT_GT(s.clippedShare[28][1], 0.01);
}

TEST_F(Looks, TablesAreSmoothAlongEveryAxis) {
    // A second difference is how much the slope changes from one step of the table to the
    // next; one step is about 8 levels, so a hard clip of a doubled slope gives 16.
    constexpr int kBound = 12;
    for (int k = 0; k < kEffects; ++k)
        EXPECT_LE(look_metrics::MaxSecondDifference(TheSet().tables[size_t(k)], kN), kBound) << Label(k);
    // The measure sees banding: doubled exposure clipped hard at a step, and a posterised
    // table.
    std::vector<uint8_t> hard, posterised;
    for (int b = 0; b < kN; ++b)
        for (int g = 0; g < kN; ++g)
            for (int r = 0; r < kN; ++r)
                for (int v : {r, g, b}) {
                    hard.push_back(uint8_t(std::min(255, v * 17)));
                    posterised.push_back(uint8_t(v / 8 * 8 * 255 / (kN - 1)));
                }
    EXPECT_GT(look_metrics::MaxSecondDifference(hard, kN), kBound);
    EXPECT_GT(look_metrics::MaxSecondDifference(posterised, kN), kBound);
}

TEST_F(Looks, SkinKeepsAPlausibleHueExceptInMonochromeAndCreativeColourLooks) {
    const Set& s = TheSet();
    std::vector<std::array<uint8_t, 3>> skin(s.cheeks);
    for (const auto& t : look_metrics::kSkinTones) skin.push_back({t[0], t[1], t[2]});
    ASSERT_EQ(s.cheeks.size(), 2u);
    for (int k = 0; k < kEffects; ++k) {
        if (Traits(k) & (effect_looks::kMonochrome | effect_looks::kCreativeColour)) continue;
        for (const auto& c : skin) {
            const Lab before = look_metrics::ToLab(c[0], c[1], c[2]);
            const auto out = look_metrics::Lookup(s.tables[size_t(k)], kN, c.data());
            const Lab after = look_metrics::ToLab(out[0], out[1], out[2]);
            EXPECT_GE(look_metrics::Chroma(after), 3.0) << Label(k) << " greys out skin " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
            EXPECT_LE(look_metrics::HueDistance(look_metrics::HueDegrees(before), look_metrics::HueDegrees(after)), 20.0)
                << Label(k) << " turns skin " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]) << " to " << int(out[0])
                << "," << int(out[1]) << "," << int(out[2]);
        }
    }
    // The check sees a hue shift: the green Matrix look moves skin far off its hue.
    const auto green = look_metrics::Lookup(s.tables[18], kN, skin[0].data());
    EXPECT_GT(look_metrics::HueDistance(look_metrics::HueDegrees(look_metrics::ToLab(skin[0][0], skin[0][1], skin[0][2])),
                                        look_metrics::HueDegrees(look_metrics::ToLab(green[0], green[1], green[2]))),
              20.0);
}

TEST(LookDescriptions, EveryLookHasOneLineThatNamesWhatItMayDo) {
    std::ifstream f(std::string(VELMORA_SOURCE_DIR) + "/docs/effects.md");
    ASSERT_TRUE(f) << "docs/effects.md";
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);)
        if (line.rfind("| ", 0) == 0 && line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[2]))) lines.push_back(line);
    ASSERT_EQ(lines.size(), size_t(kEffects)) << "one table row per effect";
    for (int k = 0; k < kEffects; ++k) {
        const std::string& line = lines[size_t(k)];
        std::string lower = line;
        for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        const std::string start = "| " + std::to_string(k + 1) + " | " + tabele_efekata::imena_efekata[k] + " |";
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
        const unsigned t = effect_looks::Looks()[size_t(k)].traits;
        EXPECT_EQ(lower.find("monochrome") != std::string::npos, bool(t & effect_looks::kMonochrome)) << line;
        EXPECT_EQ(lower.find("creative colour") != std::string::npos, bool(t & effect_looks::kCreativeColour)) << line;
        EXPECT_EQ(lower.find("high-contrast") != std::string::npos, bool(t & effect_looks::kHighContrast)) << line;
    }
}

}  // namespace
