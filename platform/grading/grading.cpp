// 3D lookup tables, the trilinear grading kernels and the ColorGrading post effect.
//
// The fast kernel works in 16-bit fixed point: every table entry is widened once to four
// signed 16-bit lanes (R, G, B, 0) holding value × 128, and each 8-bit input channel maps
// through small tables to a byte offset into that table and a Q15 interpolation weight.
// A pixel then costs four 16-byte loads (the two red neighbours are adjacent in memory)
// and three rounds of lerp a + round((b − a)·w) — along blue, then green, then red —
// which is the same trilinear interpolation as the floating-point reference. The scale
// of 128 keeps the three rounding steps far below half a level, so the result lands on
// the reference's rounding except where the reference itself sits on a half, and on the
// identity table it is exact. The AVX2 form runs two pixels per 256-bit register; the
// scalar form does the very same integer arithmetic, so both give identical bytes.
#include "platform/grading/grading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/base/log.h"
#include "platform/grading/grading_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELMORA_GRADING_X86 1
#endif

namespace eng {

// ---------------------------------------------------------------------------------------
// Lut3D

Result<Lut3D> Lut3D::FromStrip(const Image& strip) {
    if (strip.empty())
        return Fail("Lut3D: empty lookup table image");
    const int n = strip.height;
    if (strip.width / strip.height != n)
        return Fail("Lut3D: lookup table " + std::to_string(strip.width) + "x" +
                    std::to_string(strip.height) + " rejected (width / height is " +
                    std::to_string(strip.width / strip.height) + ", not " + std::to_string(n) + ")");
    if (n < 2)
        return Fail("Lut3D: lookup table " + std::to_string(strip.width) + "x" +
                    std::to_string(strip.height) + " rejected (fewer than 2 steps)");
    Lut3D lut;
    lut.n_ = n;
    lut.rgb_.resize(size_t(n) * n * n * 3);
    uint8_t* out = lut.rgb_.data();
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g) {
            // Row g counted from the bottom of the strip.
            const uint8_t* src = strip.at(b * n, n - 1 - g);
            for (int r = 0; r < n; ++r, src += 4, out += 3) {
                out[0] = src[0];
                out[1] = src[1];
                out[2] = src[2];
            }
        }
    return lut;
}

Lut3D Lut3D::Identity(int n) {
    n = std::max(n, 2);
    Lut3D lut;
    lut.n_ = n;
    lut.rgb_.resize(size_t(n) * n * n * 3);
    std::vector<uint8_t> level(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) level[size_t(i)] = uint8_t((i * 255 * 2 + (n - 1)) / (2 * (n - 1)));
    uint8_t* out = lut.rgb_.data();
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r, out += 3) {
                out[0] = level[size_t(r)];
                out[1] = level[size_t(g)];
                out[2] = level[size_t(b)];
            }
    return lut;
}

Image Lut3D::ToStrip() const {
    const int n = n_;
    Image strip(n * n, n);
    const uint8_t* in = rgb_.data();
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g) {
            uint8_t* dst = strip.at(b * n, n - 1 - g);
            for (int r = 0; r < n; ++r, dst += 4, in += 3) {
                dst[0] = in[0];
                dst[1] = in[1];
                dst[2] = in[2];
                dst[3] = 255;
            }
        }
    return strip;
}

Lut3D Lut3D::FromData(int n, std::vector<uint8_t> rgb) {
    if (n < 2 || rgb.size() != size_t(n) * n * n * 3) {
        Log::Error("Lut3D: table data of " + std::to_string(rgb.size()) + " bytes does not fit " +
                   std::to_string(n) + " steps; using the identity");
        return Identity(n);
    }
    Lut3D lut;
    lut.n_ = n;
    lut.rgb_ = std::move(rgb);
    return lut;
}

// ---------------------------------------------------------------------------------------
// Floating-point reference

namespace {

IntRect ClipRect(const Image& img, IntRect r) {
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.width, img.width), y1 = std::min(r.y + r.height, img.height);
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void GradeImageReference(Image& img, IntRect rect, const Lut3D& lut) {
    rect = ClipRect(img, rect);
    const int n = lut.size();
    if (rect.width == 0 || n < 2) return;
    const float scale = float(n - 1) / 255.0f;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        uint8_t* p = img.at(rect.x, y);
        for (int x = 0; x < rect.width; ++x, p += 4) {
            int i0[3];
            float f[3];
            for (int c = 0; c < 3; ++c) {
                float pos = float(p[c]) * scale;
                int i = std::min(int(pos), n - 2);
                i0[c] = i;
                f[c] = pos - float(i);
            }
            for (int c = 0; c < 3; ++c) {
                float v = 0;
                for (int corner = 0; corner < 8; ++corner) {
                    int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
                    float w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
                    v += w * float(lut.entry(i0[0] + dr, i0[1] + dg, i0[2] + db)[c]);
                }
                p[c] = uint8_t(std::clamp(int(std::floor(v + 0.5f)), 0, 255));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Fixed-point kernels

namespace {

constexpr int kMaxFastSteps = 64;  // 64³ entries × 8 bytes = 2 MiB; larger tables use the reference

// A table widened for the fixed-point kernels.
struct Prepared {
    int n = 0;
    std::vector<uint8_t> source;  // the table it was made from (cache key)
    std::vector<int16_t> table;   // n³ entries × (R, G, B, 0), value × 128
    uint32_t strideG = 0, strideB = 0;  // bytes from an entry to its green / blue neighbour
    std::array<uint32_t, 256> offR{}, offG{}, offB{};  // byte offset of the lower corner
    alignas(32) int16_t weight[256][8];  // Q15 weight of the upper corner, 8 copies
};

Prepared* BuildPrepared(const Lut3D& lut) {
    auto* p = new Prepared;
    const int n = lut.size();
    p->n = n;
    p->source = lut.data();
    const size_t entries = size_t(n) * n * n;
    p->table.resize(entries * 4);
    const uint8_t* in = lut.data().data();
    for (size_t e = 0; e < entries; ++e) {
        p->table[e * 4 + 0] = int16_t(in[e * 3 + 0] << 7);
        p->table[e * 4 + 1] = int16_t(in[e * 3 + 1] << 7);
        p->table[e * 4 + 2] = int16_t(in[e * 3 + 2] << 7);
        p->table[e * 4 + 3] = 0;
    }
    p->strideG = uint32_t(n) * 8;
    p->strideB = uint32_t(n) * n * 8;
    for (int v = 0; v < 256; ++v) {
        int t = v * (n - 1);
        int i = t / 255, rem = t % 255;
        if (i >= n - 1) {
            i = n - 2;
            rem = 255;
        }
        int w = std::min(32767, (rem * 32768 + 127) / 255);
        p->offR[size_t(v)] = uint32_t(i) * 8;
        p->offG[size_t(v)] = uint32_t(i) * p->strideG;
        p->offB[size_t(v)] = uint32_t(i) * p->strideB;
        for (int k = 0; k < 8; ++k) p->weight[v][k] = int16_t(w);
    }
    return p;
}

// A few recently used tables, shared by all threads. A hit costs one comparison of the
// table bytes and a reference-count increment; only a new table allocates.
class PreparedCache {
public:
    std::shared_ptr<const Prepared> Get(const Lut3D& lut) {
        std::lock_guard<std::mutex> lock(mu_);
        ++tick_;
        for (auto& s : slots_) {
            if (s.prepared && s.prepared->n == lut.size() && s.prepared->source == lut.data()) {
                s.used = tick_;
                return s.prepared;
            }
        }
        Slot* victim = &slots_[0];
        for (auto& s : slots_)
            if (s.used < victim->used) victim = &s;
        victim->prepared.reset(BuildPrepared(lut));
        victim->used = tick_;
        return victim->prepared;
    }

private:
    struct Slot {
        std::shared_ptr<const Prepared> prepared;
        uint64_t used = 0;
    };
    std::mutex mu_;
    std::array<Slot, 8> slots_;
    uint64_t tick_ = 0;
};

PreparedCache& Cache() {
    static PreparedCache cache;
    return cache;
}

// Same rounding as the SSSE3/AVX2 instruction pmulhrsw.
inline int MulHrs(int a, int b) { return (a * b + 0x4000) >> 15; }

void GradeRowScalar(uint8_t* px, int count, const Prepared& P) {
    const char* base = reinterpret_cast<const char*>(P.table.data());
    const size_t sg = P.strideG / 2, sb = P.strideB / 2;  // in int16 lanes
    for (int x = 0; x < count; ++x, px += 4) {
        const int r = px[0], g = px[1], b = px[2];
        const int16_t* e = reinterpret_cast<const int16_t*>(base + P.offR[size_t(r)] + P.offG[size_t(g)] + P.offB[size_t(b)]);
        const int wr = P.weight[r][0], wg = P.weight[g][0], wb = P.weight[b][0];
        for (int c = 0; c < 3; ++c) {
            int c000 = e[c], c100 = e[4 + c];
            int c010 = e[sg + c], c110 = e[sg + 4 + c];
            int c001 = e[sb + c], c101 = e[sb + 4 + c];
            int c011 = e[sb + sg + c], c111 = e[sb + sg + 4 + c];
            int y00 = c000 + MulHrs(c001 - c000, wb);
            int y10 = c100 + MulHrs(c101 - c100, wb);
            int y01 = c010 + MulHrs(c011 - c010, wb);
            int y11 = c110 + MulHrs(c111 - c110, wb);
            int z0 = y00 + MulHrs(y01 - y00, wg);
            int z1 = y10 + MulHrs(y11 - y10, wg);
            int v = z0 + MulHrs(z1 - z0, wr);
            px[c] = uint8_t(std::clamp((v + 64) >> 7, 0, 255));
        }
    }
}

#if VELMORA_GRADING_X86

__attribute__((target("avx2"), always_inline)) inline __m256i Load2(const char* a, const char* b) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// Two pixels, one per 128-bit lane. Returns their graded R, G, B in byte 0..2 of dword 0
// and dword 4 (byte 3 is zero).
__attribute__((target("avx2"), always_inline)) inline __m256i GradePair(uint32_t p0, uint32_t p1, const Prepared& P,
                                                        const char* T) {
    const uint32_t r0 = p0 & 255, g0 = (p0 >> 8) & 255, b0 = (p0 >> 16) & 255;
    const uint32_t r1 = p1 & 255, g1 = (p1 >> 8) & 255, b1 = (p1 >> 16) & 255;
    const char* e0 = T + P.offR[r0] + P.offG[g0] + P.offB[b0];
    const char* e1 = T + P.offR[r1] + P.offG[g1] + P.offB[b1];
    const uint32_t sg = P.strideG, sb = P.strideB;
    const __m256i a0 = Load2(e0, e1);                      // c000 c100
    const __m256i a1 = Load2(e0 + sg, e1 + sg);            // c010 c110
    const __m256i b0v = Load2(e0 + sb, e1 + sb);           // c001 c101
    const __m256i b1v = Load2(e0 + sb + sg, e1 + sb + sg); // c011 c111
    const __m256i wb = Load2(reinterpret_cast<const char*>(P.weight[b0]), reinterpret_cast<const char*>(P.weight[b1]));
    const __m256i wg = Load2(reinterpret_cast<const char*>(P.weight[g0]), reinterpret_cast<const char*>(P.weight[g1]));
    const __m256i wr = Load2(reinterpret_cast<const char*>(P.weight[r0]), reinterpret_cast<const char*>(P.weight[r1]));
    const __m256i y0 = _mm256_add_epi16(a0, _mm256_mulhrs_epi16(_mm256_sub_epi16(b0v, a0), wb));  // y00 y10
    const __m256i y1 = _mm256_add_epi16(a1, _mm256_mulhrs_epi16(_mm256_sub_epi16(b1v, a1), wb));  // y01 y11
    const __m256i z = _mm256_add_epi16(y0, _mm256_mulhrs_epi16(_mm256_sub_epi16(y1, y0), wg));    // z0 z1
    const __m256i zs = _mm256_shuffle_epi32(z, _MM_SHUFFLE(1, 0, 3, 2));                          // z1 z0
    __m256i v = _mm256_add_epi16(z, _mm256_mulhrs_epi16(_mm256_sub_epi16(zs, z), wr));
    v = _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(64)), 7);
    return _mm256_packus_epi16(v, v);
}

__attribute__((target("avx2"))) void GradeRowAvx2(uint8_t* px, int count, const Prepared& P) {
    const char* T = reinterpret_cast<const char*>(P.table.data());
    const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
    const __m256i gatherIdx = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 4 <= count; x += 4, px += 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        const uint32_t p0 = uint32_t(_mm_cvtsi128_si32(in));
        const uint32_t p1 = uint32_t(_mm_extract_epi32(in, 1));
        const uint32_t p2 = uint32_t(_mm_extract_epi32(in, 2));
        const uint32_t p3 = uint32_t(_mm_extract_epi32(in, 3));
        const __m256i q01 = GradePair(p0, p1, P, T);  // dwords 0, 4: pixels 0, 1
        const __m256i q23 = GradePair(p2, p3, P, T);  // dwords 0, 4: pixels 2, 3
        // [p0, p2, -, -, p1, p3, -, -] → [p0, p1, p2, p3]
        const __m256i mix = _mm256_blend_epi32(q01, _mm256_slli_si256(q23, 4), 0x22);
        const __m128i rgb = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(mix, gatherIdx));
        const __m128i out = _mm_blendv_epi8(rgb, in, alphaMask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), out);
    }
    if (x < count) GradeRowScalar(px, count - x, P);
}

bool DetectAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#else

bool DetectAvx2() { return false; }

#endif

using RowFn = void (*)(uint8_t*, int, const Prepared&);

RowFn PickRow(GradeKernel kernel) {
#if VELMORA_GRADING_X86
    static const bool avx2 = DetectAvx2();
    if (kernel != GradeKernel::Scalar && avx2) return &GradeRowAvx2;
#else
    (void)kernel;
#endif
    return &GradeRowScalar;
}

struct GradeJob {
    Image* img;
    IntRect rect;
    const Prepared* prepared;
    RowFn row;
    void Rows(int from, int to) const {
        for (int y = rect.y + from; y < rect.y + to; ++y) row(img->at(rect.x, y), rect.width, *prepared);
    }
};

}  // namespace

bool GradingHasAvx2() {
#if VELMORA_GRADING_X86
    static const bool avx2 = DetectAvx2();
    return avx2;
#else
    return false;
#endif
}

void GradeImageWith(GradeKernel kernel, Image& img, IntRect rect, const Lut3D& lut, ThreadPool* pool) {
    rect = ClipRect(img, rect);
    if (rect.width == 0 || lut.size() < 2) return;
    if (lut.size() > kMaxFastSteps) {
        GradeImageReference(img, rect, lut);
        return;
    }
    const std::shared_ptr<const Prepared> prepared = Cache().Get(lut);
    const GradeJob job{&img, rect, prepared.get(), PickRow(kernel)};
    const int rows = rect.height;
    // Bands of at least 8 rows; a few more bands than threads evens out late starters.
    int parts = 1;
    if (pool != nullptr && pool->size() > 1 && size_t(rect.width) * size_t(rows) >= 32768)
        parts = std::clamp(rows / 8, 1, pool->size() * 2);
    if (parts == 1) {
        job.Rows(0, rows);
        return;
    }
    pool->ParallelFor(parts, [&job, rows](int part, int count) {
        job.Rows(int(int64_t(rows) * part / count), int(int64_t(rows) * (part + 1) / count));
    });
}

void GradeImage(Image& img, IntRect rect, const Lut3D& lut, ThreadPool* pool) {
    GradeImageWith(GradeKernel::Auto, img, rect, lut, pool);
}

// ---------------------------------------------------------------------------------------
// ColorGrading

namespace {

// Tables made from textures, by texture and version, so switching between effects does
// not convert a strip again and a rejected strip is reported once.
class TextureTableCache {
public:
    // The table for the texture's current pixels, or nullptr when they are rejected.
    std::shared_ptr<Lut3D> Get(const TexturePtr& tex) {
        std::lock_guard<std::mutex> lock(mu_);
        for (auto& e : entries_) {
            if (e.raw == tex.get() && e.version == tex->version() && !e.tex.expired()) return e.lut;
        }
        // Drop what belongs to textures that are gone or to an older version of this one.
        std::erase_if(entries_, [&](const Entry& e) { return e.tex.expired() || e.raw == tex.get(); });
        if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
        Entry e;
        e.tex = tex;
        e.raw = tex.get();
        e.version = tex->version();
        Result<Lut3D> lut = Lut3D::FromStrip(tex->image);
        if (lut.ok()) {
            e.lut = std::make_shared<Lut3D>(std::move(lut.value()));
        } else {
            Log::Error("ColorGrading: lookup table " + std::to_string(tex->width()) + "x" +
                       std::to_string(tex->height()) + " rejected (" +
                       (tex->name.empty() ? std::string("unnamed") : tex->name) +
                       "): width / height must equal the height; the picture passes unchanged");
        }
        entries_.push_back(e);
        return e.lut;
    }

private:
    static constexpr size_t kMaxEntries = 128;
    struct Entry {
        std::weak_ptr<Texture> tex;
        const Texture* raw = nullptr;
        uint64_t version = 0;
        std::shared_ptr<Lut3D> lut;
    };
    std::mutex mu_;
    std::vector<Entry> entries_;
};

TextureTableCache& TextureTables() {
    static TextureTableCache cache;
    return cache;
}

}  // namespace

void ColorGrading::SetLookupTexture(TexturePtr lut) {
    lutTexture_ = std::move(lut);
    lut_ = lutTexture_ ? TextureTables().Get(lutTexture_) : nullptr;
}

bool ColorGrading::postEffectActive() const {
    return effectEnabled && lut_ != nullptr && enabled();
}

void ColorGrading::ApplyPostEffect(Image& frame, IntRect rectTopFirst, ThreadPool& pool) {
    // The texture's pixels may have been replaced since it was set.
    if (lutTexture_) lut_ = TextureTables().Get(lutTexture_);
    if (!postEffectActive()) return;
    GradeImage(frame, rectTopFirst, *lut_, &pool);
}

}  // namespace eng
