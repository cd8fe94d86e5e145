// 3D lookup tables, the trilinear grading kernels and the ColorGrading post effect.
//
// The fast kernel works in 16-bit fixed point: every table entry is widened once to four
// signed 16-bit lanes (R, G, B, 0) holding value × 128, and each 8-bit input channel v
// gives the lower table step i = v·(n−1) div 255 and a Q15 weight of the upper one.
// A pixel then costs four 16-byte loads (the two red neighbours are adjacent in memory)
// and three rounds of lerp a + round((b − a)·w) — along blue, then green, then red —
// which is the same trilinear interpolation as the floating-point reference. The scale
// of 128 keeps the three rounding steps far below half a level, so the result lands on
// the reference's rounding except where the reference itself sits on a half, and on the
// identity table of 32 steps it is exact. The AVX2 form handles four pixels per step
// (two per 256-bit register, one per 128-bit lane) and finds steps and weights in
// 16-bit lanes; the scalar form reads the same integers from small tables, so both give
// identical bytes.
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
    int16_t weight[256];  // Q15 weight of the upper corner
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
        // Position v·(n−1)/255 = i + rem/255; the weight rem·257/2 is rem/255 in Q15
        // (32767 at rem = 255). The AVX2 kernel computes the same integers in-register.
        const int t = v * (n - 1);
        const int i = std::min(t / 255, n - 2);
        const int rem = t - 255 * i;
        const int w = (rem * 257) >> 1;
        p->offR[size_t(v)] = uint32_t(i) * 8;
        p->offG[size_t(v)] = uint32_t(i) * p->strideG;
        p->offB[size_t(v)] = uint32_t(i) * p->strideB;
        p->weight[v] = int16_t(w);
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
        const int wr = P.weight[r], wg = P.weight[g], wb = P.weight[b];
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

// Two pixels, one per 128-bit lane (entries e0, e1): the blue and green rounds. Returns
// [z0 z1] per lane, the values at the lower and the upper red neighbour.
__attribute__((target("avx2"), always_inline)) inline __m256i BlueGreen(const char* e0, const char* e1, size_t sg,
                                                                       size_t sb, __m256i wb, __m256i wg) {
    const __m256i a0 = Load2(e0, e1);                      // c000 c100
    const __m256i a1 = Load2(e0 + sg, e1 + sg);            // c010 c110
    const __m256i b0 = Load2(e0 + sb, e1 + sb);            // c001 c101
    const __m256i b1 = Load2(e0 + sb + sg, e1 + sb + sg);  // c011 c111
    const __m256i y0 = _mm256_add_epi16(a0, _mm256_mulhrs_epi16(_mm256_sub_epi16(b0, a0), wb));  // y00 y10
    const __m256i y1 = _mm256_add_epi16(a1, _mm256_mulhrs_epi16(_mm256_sub_epi16(b1, a1), wb));  // y01 y11
    return _mm256_add_epi16(y0, _mm256_mulhrs_epi16(_mm256_sub_epi16(y1, y0), wg));              // z0 z1
}

// Constants of Locate for a table of n steps.
struct LocateConsts {
    __m256i nm1, nm2, one, c255, c257, strides;
    __attribute__((target("avx2"))) explicit LocateConsts(int n) {
        nm1 = _mm256_set1_epi16(int16_t(n - 1));
        nm2 = _mm256_set1_epi16(int16_t(n - 2));
        one = _mm256_set1_epi16(1);
        c255 = _mm256_set1_epi16(255);
        c257 = _mm256_set1_epi16(257);
        // Entry index = i_r + n·i_g + n²·i_b (alpha's lane counts 0).
        const int16_t a = 1, b = int16_t(n), c = int16_t(n * n);
        strides = _mm256_setr_epi16(a, b, c, 0, a, b, c, 0, a, b, c, 0, a, b, c, 0);
    }
};

// Table positions and weights of four pixels, in 16-bit lanes with the same integer
// formulas as the scalar tables. w: words [r0 g0 b0 a0 r1 g1 b1 a1 | r2 … a3] of weights;
// idx: dwords [e0 e1 e0 e1 | e2 e3 e2 e3] of entry indices.
__attribute__((target("avx2"), always_inline)) inline void Locate(const uint8_t* q, const LocateConsts& k, __m256i& w,
                                                                 __m256i& idx) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m256i t = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(in), k.nm1);
    const __m256i i = _mm256_min_epu16(_mm256_mulhi_epu16(_mm256_add_epi16(t, k.one), k.c257), k.nm2);  // t / 255
    const __m256i rem = _mm256_sub_epi16(t, _mm256_mullo_epi16(i, k.c255));
    w = _mm256_srli_epi16(_mm256_mullo_epi16(rem, k.c257), 1);
    const __m256i d = _mm256_madd_epi16(i, k.strides);
    idx = _mm256_hadd_epi32(d, d);
}

// Four pixels per step. Positions and weights are computed one step ahead, so the table
// loads of a step never wait for the arithmetic that finds them.
__attribute__((target("avx2"))) void GradeRowAvx2(uint8_t* px, int count, const Prepared& P) {
    // Locals, so the stores to the picture (which may alias anything) force no reloads.
    const char* T = reinterpret_cast<const char*>(P.table.data());
    const size_t sg = P.strideG, sb = P.strideB;
    const LocateConsts k(P.n);
    // Byte shuffles that spread one 16-bit weight (red, green, blue) over a 128-bit lane.
    const __m256i spreadR = _mm256_set1_epi16(0x0100), spreadG = _mm256_set1_epi16(0x0302),
                  spreadB = _mm256_set1_epi16(0x0504);
    const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i half = _mm256_set1_epi16(64);
    int x = 0;
    __m256i w, idx;
    if (count >= 4) Locate(px, k, w, idx);
    for (; x + 4 <= count; x += 4, px += 16) {
        __m256i wNext = w, idxNext = idx;
        if (x + 8 <= count) Locate(px + 16, k, wNext, idxNext);
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        const __m128i idxLo = _mm256_castsi256_si128(idx), idxHi = _mm256_extracti128_si256(idx, 1);
        const char* e0 = T + size_t(uint32_t(_mm_cvtsi128_si32(idxLo))) * 8;
        const char* e1 = T + size_t(uint32_t(_mm_extract_epi32(idxLo, 1))) * 8;
        const char* e2 = T + size_t(uint32_t(_mm_cvtsi128_si32(idxHi))) * 8;
        const char* e3 = T + size_t(uint32_t(_mm_extract_epi32(idxHi, 1))) * 8;
        // Weights of pixels 0, 1 in lanes 0, 1 (and 2, 3), each spread over its lane.
        const __m256i w01 = _mm256_permute4x64_epi64(w, _MM_SHUFFLE(1, 1, 0, 0));
        const __m256i w23 = _mm256_permute4x64_epi64(w, _MM_SHUFFLE(3, 3, 2, 2));
        const __m256i z01 = BlueGreen(e0, e1, sg, sb, _mm256_shuffle_epi8(w01, spreadB), _mm256_shuffle_epi8(w01, spreadG));
        const __m256i z23 = BlueGreen(e2, e3, sg, sb, _mm256_shuffle_epi8(w23, spreadB), _mm256_shuffle_epi8(w23, spreadG));
        // The red round for all four at once: lanes [p0 p2 | p1 p3].
        const __m256i lo = _mm256_unpacklo_epi64(z01, z23);
        const __m256i hi = _mm256_unpackhi_epi64(z01, z23);
        const __m256i wr = _mm256_unpacklo_epi64(_mm256_shuffle_epi8(w01, spreadR), _mm256_shuffle_epi8(w23, spreadR));
        __m256i v = _mm256_add_epi16(lo, _mm256_mulhrs_epi16(_mm256_sub_epi16(hi, lo), wr));
        v = _mm256_srli_epi16(_mm256_add_epi16(v, half), 7);
        // Bytes: lane 0 [p0 p2 p0 p2], lane 1 [p1 p3 p1 p3] → [p0 p1 p2 p3].
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(v, v), order);
        const __m128i out = _mm_blendv_epi8(_mm256_castsi256_si128(packed), in, alphaMask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), out);
        w = wNext;
        idx = idxNext;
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
    // Bands of at least 8 rows, four per thread: claimed one by one, they even out a
    // thread that starts late or is slowed down.
    int parts = 1;
    if (pool != nullptr && pool->size() > 1 && size_t(rect.width) * size_t(rows) >= 32768)
        parts = std::clamp(rows / 8, 1, pool->size() * 4);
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
        tex->Ready();  // a table decoded later is in place before its pixels are read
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

bool ColorGrading::PostEffectKey(uint64_t& key) const {
    // The table is read from the texture's pixels, and texture versions are unique.
    key = lutTexture_ ? lutTexture_->version() : 0;
    return true;
}

void ColorGrading::ApplyPostEffect(Image& frame, IntRect rectTopFirst, ThreadPool& pool) {
    // The texture's pixels may have been replaced since it was set.
    if (lutTexture_) lut_ = TextureTables().Get(lutTexture_);
    if (!postEffectActive()) return;
    GradeImage(frame, rectTopFirst, *lut_, &pool);
}

}  // namespace eng
