// The compact PNG writer: RGB for opaque pictures, bands compressed in parallel, each
// filtered and compressed the way a sample of its rows shows packs best: the row encoder
// over rows filtered one by one or all with Up, or, where rows repeat at longer
// distances, libdeflate over rows filtered so or left as they are.
//
// Bands: each band of rows is filtered and compressed on its own, as raw deflate with no
// dictionary, so bands run on different threads. Joining raw deflate streams needs two
// things of every band but the last: its final block must not say "final", and the next
// band must start on a byte boundary. The row encoder ends its stream that way itself;
// libdeflate offers neither, so its stream is walked block by block (Huffman codes decoded, nothing inflated) to find where its last
// block starts and ends; the final bit is cleared and an empty stored block follows,
// which pads to a byte boundary (a "sync flush" marker). The zlib checksum is combined
// from the bands' checksums. A band whose walk fails (it never should) makes the whole
// picture fall back to one band.
#include "platform/imaging/png_compact.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <libdeflate.h>

#include "platform/base/thread_pool.h"
#include "platform/imaging/row_deflate.h"

namespace eng {
namespace {

void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// ---- row filters ------------------------------------------------------------------------

inline uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int bc = pb <= pc ? b : c;
    return uint8_t(pa <= pb && pa <= pc ? a : bc);
}

// c * log2(c) for counts up to n, built once per thread.
const float* CountLogTable(size_t n) {
    thread_local std::vector<float> table;
    if (table.size() < n + 1) {
        table.resize(n + 1);
        for (size_t c = 0; c <= n; ++c) table[c] = c < 2 ? 0.0f : float(double(c) * std::log2(double(c)));
    }
    return table.data();
}

// Filter `type` over bytes [i0, i1) of one row; the first BPP bytes have no left
// neighbour. Plain loops over the picture's own bytes, which the compiler vectorises.
template <int BPP>
void ApplyFilter(int type, uint8_t* dst, const uint8_t* cur, const uint8_t* prev, size_t i0, size_t i1) {
    size_t i = i0;
    for (; i < i1 && i < BPP; ++i) {
        const int up = prev[i];
        dst[i - i0] = uint8_t(cur[i] - (type == 0 || type == 1 ? 0 : type == 3 ? up >> 1 : up));
    }
    switch (type) {
        case 0: for (; i < i1; ++i) dst[i - i0] = cur[i]; break;
        case 1: for (; i < i1; ++i) dst[i - i0] = uint8_t(cur[i] - cur[i - BPP]); break;
        case 2: for (; i < i1; ++i) dst[i - i0] = uint8_t(cur[i] - prev[i]); break;
        case 3: for (; i < i1; ++i) dst[i - i0] = uint8_t(cur[i] - ((cur[i - BPP] + prev[i]) >> 1)); break;
        default:
            for (; i < i1; ++i) dst[i - i0] = uint8_t(cur[i] - Paeth(cur[i - BPP], prev[i], prev[i - BPP]));
            break;
    }
}

// Filters one row (n bytes) and writes the filter type and the filtered bytes. The filter
// is the one whose bytes have the smallest order-0 entropy over a sample of the row (32
// bytes of every 256): on Debian's wallpapers the sample picks files within 0.3 % of
// scoring the whole row, at a fraction of the cost, since only the chosen filter then
// runs over the whole row.
// The counts go to two histograms per filter, alternately, and the five filters' counts
// interleave: on flat rows most bytes are one value, and a single counter bumped over and
// over would make every count wait for the one before.
template <int BPP>
void FilterRow(uint8_t* dst, const uint8_t* cur, const uint8_t* prev, size_t n) {
    constexpr size_t kChunk = 32, kStep = 256;
    uint32_t hist[5][2][256];
    std::memset(hist, 0, sizeof hist);
    uint8_t tmp[5][kChunk];
    size_t sampled = 0;
    for (size_t i0 = 0; i0 < n; i0 += kStep) {
        const size_t i1 = std::min(n, i0 + kChunk);
        for (size_t i = i0; i < i1; ++i) {
            const int x = cur[i], b = prev[i];
            const int a = i >= BPP ? cur[i - BPP] : 0, c = i >= BPP ? prev[i - BPP] : 0;
            const size_t k = i - i0;
            tmp[0][k] = uint8_t(x);
            tmp[1][k] = uint8_t(x - a);
            tmp[2][k] = uint8_t(x - b);
            tmp[3][k] = uint8_t(x - ((a + b) >> 1));
            tmp[4][k] = uint8_t(x - Paeth(a, b, c));
        }
        for (size_t k = 0; k < i1 - i0; ++k)
            for (int t = 0; t < 5; ++t) ++hist[t][k & 1][tmp[t][k]];
        sampled += i1 - i0;
    }
    const float* clog = CountLogTable(sampled);
    int type = 0;
    float bestCost = 0;
    for (int t = 0; t < 5; ++t) {
        float c = 0;
        for (int v = 0; v < 256; ++v) c -= clog[hist[t][0][v] + hist[t][1][v]];
        if (t == 0 || c < bestCost) {
            bestCost = c;
            type = t;
        }
    }
    dst[0] = uint8_t(type);
    ApplyFilter<BPP>(type, dst + 1, cur, prev, 0, n);
}

// Row y of the picture in the file's layout: the RGBA row itself, or its RGB bytes.
const uint8_t* FileRow(const Image& img, int y, int channels, uint8_t* scratch) {
    const uint8_t* src = img.row(y);
    if (channels == 4) return src;
    for (int x = 0; x < img.width; ++x) {
        scratch[3 * x] = src[4 * x];
        scratch[3 * x + 1] = src[4 * x + 1];
        scratch[3 * x + 2] = src[4 * x + 2];
    }
    return scratch;
}

// ---- walking a deflate stream -----------------------------------------------------------

// Reads bits LSB first; the buffer has at least 16 readable bytes past its end. Callers
// check Over() often enough that a read never starts more than 8 bytes past the end.
struct BitReader {
    const uint8_t* p;
    size_t bits;  // stream length in bits
    size_t pos = 0;
    uint32_t Peek(int n) const {
        uint64_t v;
        std::memcpy(&v, p + (pos >> 3), 8);
        return uint32_t((v >> (pos & 7)) & ((uint64_t(1) << n) - 1));
    }
    uint32_t Get(int n) {
        const uint32_t v = Peek(n);
        pos += size_t(n);
        return v;
    }
    bool Over() const { return pos > bits; }
};

constexpr int kMaxBits = 15;

// A full lookup table over 15 bits: symbol << 4 | code length (0 marks no code).
struct Huffman {
    uint16_t entry[1 << kMaxBits];

    bool Build(const uint8_t* lengths, int n) {
        int count[kMaxBits + 1] = {};
        for (int i = 0; i < n; ++i) ++count[lengths[i]];
        count[0] = 0;
        int left = 1;
        for (int l = 1; l <= kMaxBits; ++l) {
            left = (left << 1) - count[l];
            if (left < 0) return false;  // more codes than the lengths allow
        }
        int next[kMaxBits + 1] = {};
        for (int l = 1, code = 0; l <= kMaxBits; ++l) {
            code = (code + count[l - 1]) << 1;
            next[l] = code;
        }
        std::memset(entry, 0, sizeof entry);
        for (int s = 0; s < n; ++s) {
            const int l = lengths[s];
            if (l == 0) continue;
            const int code = next[l]++;
            int rev = 0;
            for (int b = 0; b < l; ++b) rev |= ((code >> b) & 1) << (l - 1 - b);
            for (int k = rev; k < (1 << kMaxBits); k += 1 << l) entry[k] = uint16_t(s << 4 | l);
        }
        return true;
    }
    // -1 on a bit pattern that is no code.
    int Decode(BitReader& in) const {
        const uint16_t e = entry[in.Peek(kMaxBits)];
        if ((e & 15) == 0) return -1;
        in.pos += e & 15;
        return e >> 4;
    }
};

constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

struct Tables {
    Huffman lit, dist, lengths;
};

const Tables& FixedTables() {
    static const std::unique_ptr<Tables> t = [] {
        auto f = std::make_unique<Tables>();
        uint8_t l[288];
        for (int i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        f->lit.Build(l, 288);
        uint8_t d[32];
        std::fill(d, d + 32, uint8_t(5));
        f->dist.Build(d, 32);
        return f;
    }();
    return *t;
}

bool ReadDynamicTables(BitReader& in, Tables& t) {
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int hlit = int(in.Get(5)) + 257, hdist = int(in.Get(5)) + 1, hclen = int(in.Get(4)) + 4;
    if (hlit > 286 || hdist > 30) return false;
    uint8_t cl[19] = {};
    for (int i = 0; i < hclen; ++i) cl[kOrder[i]] = uint8_t(in.Get(3));
    if (in.Over() || !t.lengths.Build(cl, 19)) return false;
    uint8_t lens[286 + 30] = {};
    const int total = hlit + hdist;
    for (int i = 0; i < total;) {
        const int s = t.lengths.Decode(in);
        if (s < 0 || in.Over()) return false;
        if (s < 16) {
            lens[i++] = uint8_t(s);
            continue;
        }
        int rep;
        uint8_t v = 0;
        if (s == 16) {
            if (i == 0) return false;
            v = lens[i - 1];
            rep = 3 + int(in.Get(2));
        } else if (s == 17) {
            rep = 3 + int(in.Get(3));
        } else {
            rep = 11 + int(in.Get(7));
        }
        if (i + rep > total) return false;
        std::fill(lens + i, lens + i + rep, v);
        i += rep;
    }
    if (lens[256] == 0) return false;
    return t.lit.Build(lens, hlit) && t.dist.Build(lens + hlit, hdist);
}

// Finds the bit positions where the stream's final block starts and where it ends.
bool FindFinalBlock(const uint8_t* data, size_t size, size_t& finalHeader, size_t& end) {
    thread_local std::unique_ptr<Tables> dynamic;
    if (!dynamic) dynamic = std::make_unique<Tables>();
    BitReader in{data, size * 8};
    for (;;) {
        const size_t header = in.pos;
        const uint32_t last = in.Get(1), type = in.Get(2);
        if (in.Over()) return false;
        if (type == 0) {
            in.pos = (in.pos + 7) & ~size_t(7);
            const uint32_t len = in.Get(16), nlen = in.Get(16);
            if (in.Over() || len != (~nlen & 0xFFFF)) return false;
            in.pos += size_t(len) * 8;
            if (in.Over()) return false;
        } else if (type == 1 || type == 2) {
            const Tables* t = &FixedTables();
            if (type == 2) {
                if (!ReadDynamicTables(in, *dynamic)) return false;
                t = dynamic.get();
            }
            for (;;) {
                const int s = t->lit.Decode(in);
                if (s < 0 || in.Over()) return false;
                if (s < 256) continue;
                if (s == 256) break;
                if (s > 285) return false;
                in.pos += kLengthExtra[s - 257];
                const int d = t->dist.Decode(in);
                if (d < 0 || d > 29) return false;
                in.pos += size_t(d < 4 ? 0 : (d >> 1) - 1);
            }
        } else {
            return false;
        }
        if (in.Over()) return false;
        if (last) {
            finalHeader = header;
            end = in.pos;
            return true;
        }
    }
}

// Adler-32 of two pieces joined, from the checksum of each and the second one's length.
uint32_t AdlerCombine(uint32_t a1, uint32_t a2, size_t len2) {
    constexpr uint32_t kBase = 65521;
    const uint32_t rem = uint32_t(len2 % kBase);
    uint32_t sum1 = a1 & 0xFFFF;
    uint32_t sum2 = uint32_t((uint64_t(rem) * sum1) % kBase);
    sum1 += (a2 & 0xFFFF) + kBase - 1;
    sum2 += ((a1 >> 16) & 0xFFFF) + ((a2 >> 16) & 0xFFFF) + kBase - rem;
    if (sum1 >= kBase) sum1 -= kBase;
    if (sum1 >= kBase) sum1 -= kBase;
    if (sum2 >= (kBase << 1)) sum2 -= (kBase << 1);
    if (sum2 >= kBase) sum2 -= kBase;
    return sum1 | (sum2 << 16);
}

struct Band {
    std::vector<uint8_t> bytes;
    uint32_t adler = 1;
    size_t rawSize = 0;
    bool ok = false;
};

// libdeflate's fastest level runs at the row encoder's speed; stronger levels pack
// graphics 5-15 % smaller at two to eight times the cost, so they get only the bands
// that shrink to a sixteenth or less, where they cost little more.
struct Compressors {
    libdeflate_compressor* fast = libdeflate_alloc_compressor(1);
    libdeflate_compressor* strong = libdeflate_alloc_compressor(6);
    ~Compressors() {
        libdeflate_free_compressor(fast);
        libdeflate_free_compressor(strong);
    }
};

// How a band's rows are filtered: one filter picked per row, or one filter for all.
constexpr int kPerRow = -1, kNone = 0, kUp = 2;

// Filters rows [y0, y1) of the picture into dst, each as its filter type and bytes.
void FilterRows(const Image& img, int channels, int y0, int y1, int filter, uint8_t* dst, uint8_t* scratch) {
    const size_t n = size_t(img.width) * size_t(channels);
    uint8_t* rowA = scratch;
    uint8_t* rowB = scratch + n;
    std::memset(rowB, 0, n);
    const uint8_t* prev = y0 > 0 ? FileRow(img, y0 - 1, channels, rowA) : rowB;  // rowB is zeros
    for (int y = y0; y < y1; ++y) {
        uint8_t* out = prev == rowA ? rowB : rowA;  // never the buffer holding `prev`
        const uint8_t* cur = FileRow(img, y, channels, out);
        uint8_t* row = dst + size_t(y - y0) * (n + 1);
        if (filter == kPerRow) {
            if (channels == 3) FilterRow<3>(row, cur, prev, n);
            else FilterRow<4>(row, cur, prev, n);
        } else {
            row[0] = uint8_t(filter);
            if (channels == 3) ApplyFilter<3>(filter, row + 1, cur, prev, 0, n);
            else ApplyFilter<4>(filter, row + 1, cur, prev, 0, n);
        }
        prev = cur;
    }
}

struct Coding {
    int filter = kPerRow;
    libdeflate_compressor* matchFinder = nullptr;  // libdeflate rather than the row encoder
};

// How a band is coded. The row encoder packs filtered photographs 3-9 % smaller than
// libdeflate at its own speed, but only finds runs; graphics with patterns that repeat
// at any distance need a real match finder, and there unfiltered rows often pack best,
// while on many pictures Up on every row beats a filter picked per row. So a sample of
// the band's rows (a thirty-second, in eight groups spread over the band: one block from
// the middle misjudges pictures whose top and bottom differ, as skies and ground do) is
// filtered three ways and compressed each way that can win, and the band takes the
// smallest; the row encoder keeps a 2 % lead, being the cheaper on runs. Measured on
// Debian's wallpapers and the sample photographs: photographs 3.7 % and graphics 4.6 %
// smaller than libpng's default together, against 3.3 % for both from one block of Paeth
// candidates, and the sample costs about a tenth of the encode.
Coding ChooseCoding(const Image& img, int channels, int y0, int y1, const Compressors& comps) {
    constexpr size_t kSampleMin = 16 << 10;
    const size_t rowBytes = size_t(img.width) * size_t(channels) + 1;
    const size_t rows = size_t(y1 - y0);
    const size_t sampleRows = std::min(rows, std::max<size_t>(rows / 32, (kSampleMin + rowBytes - 1) / rowBytes));
    const size_t groups = std::min<size_t>(8, sampleRows);
    const size_t len = sampleRows * rowBytes;
    thread_local std::vector<uint8_t> sample, packed, scratch;
    const size_t need = std::max(RowDeflateBound(len), libdeflate_deflate_compress_bound(comps.strong, len));
    if (sample.size() < len) sample.resize(len);
    if (packed.size() < need) packed.resize(need);
    if (scratch.size() < 2 * rowBytes) scratch.resize(2 * rowBytes);
    // Group g is the middle of the g-th eighth of the band.
    auto filterSample = [&](int filter) {
        const size_t slot = rows / groups;
        for (size_t g = 0, done = 0; g < groups; ++g) {
            const size_t count = sampleRows * (g + 1) / groups - sampleRows * g / groups;
            const int start = y0 + int(slot * g + (slot - std::min(slot, count)) / 2);
            FilterRows(img, channels, start, start + int(count), filter, sample.data() + done * rowBytes, scratch.data());
            done += count;
        }
    };
    Coding best;
    size_t bestSize = ~size_t(0);
    auto consider = [&](int filter, libdeflate_compressor* matchFinder, size_t size) {
        if (size == 0) return;  // libdeflate ran out of room: never the smallest
        const size_t weighed = matchFinder ? size : size - size / 50;
        if (weighed < bestSize) {
            bestSize = weighed;
            best = {filter, matchFinder};
        }
    };
    auto squeeze = [&](libdeflate_compressor* c) {
        return libdeflate_deflate_compress(c, sample.data(), len, packed.data(), packed.size());
    };
    for (int filter : {kPerRow, kUp, kNone}) {
        filterSample(filter);
        if (filter != kNone) consider(filter, nullptr, DeflateRows(sample.data(), len, channels, true, packed.data()));
        consider(filter, comps.fast, squeeze(comps.fast));
    }
    if (best.matchFinder && bestSize * 16 < len) {
        filterSample(best.filter);
        const size_t strong = squeeze(comps.strong);
        if (strong != 0 && strong <= bestSize) best.matchFinder = comps.strong;
    }
    return best;
}

// A libdeflate stream made ready for another band to follow: its final block no longer
// says "final", and an empty stored block pads it to a byte boundary.
bool OpenLibdeflateStream(uint8_t* z, size_t zlen, std::vector<uint8_t>& bytes) {
    size_t header = 0, end = 0;
    if (!FindFinalBlock(z, zlen, header, end) || end > zlen * 8) return false;
    z[header >> 3] = uint8_t(z[header >> 3] & ~(1u << (header & 7)));
    // Clear everything after the block's end, then: BFINAL 0, BTYPE 00, pad to the byte,
    // LEN 0, NLEN 0xFFFF.
    if (end & 7) z[end >> 3] = uint8_t(z[end >> 3] & ((1u << (end & 7)) - 1));
    const size_t keep = (end + 3 + 7) / 8;
    for (size_t i = (end + 7) / 8; i < keep; ++i) z[i] = 0;
    bytes.reserve(keep + 4);
    bytes.assign(z, z + keep);
    const uint8_t marker[4] = {0x00, 0x00, 0xFF, 0xFF};
    bytes.insert(bytes.end(), marker, marker + 4);
    return true;
}

// Filters and compresses rows [y0, y1). Every band but the last ends byte-aligned and
// open, ready for the next band's data.
void EncodeRows(const Image& img, int channels, int y0, int y1, bool last, Band& band) {
    const size_t n = size_t(img.width) * size_t(channels);
    const size_t raw = size_t(y1 - y0) * (n + 1);
    thread_local Compressors comps;
    if (!comps.fast || !comps.strong) return;
    std::unique_ptr<uint8_t[]> filtered(new (std::nothrow) uint8_t[raw]);
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[n * 2]);
    if (!filtered || !scratch) return;
    const Coding coding = ChooseCoding(img, channels, y0, y1, comps);
    libdeflate_compressor* comp = coding.matchFinder ? coding.matchFinder : comps.strong;
    FilterRows(img, channels, y0, y1, coding.filter, filtered.get(), scratch.get());
    scratch.reset();
    band.rawSize = raw;
    band.adler = libdeflate_adler32(1, filtered.get(), raw);

    const size_t bound = std::max(RowDeflateBound(raw), libdeflate_deflate_compress_bound(comp, raw));
    // Only the pages written are touched; 16 spare bytes let the walk read ahead.
    std::unique_ptr<uint8_t[]> z(new (std::nothrow) uint8_t[bound + 16]);
    if (!z) return;
    try {
        if (!coding.matchFinder) {
            const size_t zlen = DeflateRows(filtered.get(), raw, channels, last, z.get());
            filtered.reset();
            band.bytes.assign(z.get(), z.get() + zlen);
        } else {
            const size_t zlen = libdeflate_deflate_compress(comp, filtered.get(), raw, z.get(), bound);
            if (zlen == 0) return;
            filtered.reset();
            std::memset(z.get() + zlen, 0, 16);
            if (last) band.bytes.assign(z.get(), z.get() + zlen);
            else if (!OpenLibdeflateStream(z.get(), zlen, band.bytes)) return;
        }
    } catch (const std::exception&) {
        return;
    }
    band.ok = true;
}

bool Opaque(const Image& img, ThreadPool* pool) {
    std::atomic<bool> opaque{true};
    auto scan = [&](int part, int parts) {
        const int y0 = int(int64_t(img.height) * part / parts), y1 = int(int64_t(img.height) * (part + 1) / parts);
        for (int y = y0; y < y1 && opaque.load(std::memory_order_relaxed); ++y) {
            const uint8_t* r = img.row(y);
            uint8_t all = 255;
            for (int x = 0; x < img.width; ++x) all &= r[4 * x + 3];
            if (all != 255) opaque.store(false, std::memory_order_relaxed);
        }
    };
    if (pool && pool->size() > 1 && img.height >= 64) pool->ParallelFor(pool->size(), scan);
    else scan(0, 1);
    return opaque.load();
}

// A picture the encoder can take: not empty, and its buffer the size it claims.
Status CheckEncodable(const Image& img) {
    if (img.width <= 0 || img.height <= 0) return Fail("Png: cannot encode an empty picture");
    if (img.pixels.size() != size_t(img.width) * size_t(img.height) * 4)
        return Fail("Png: pixel buffer does not match the picture size");
    return {};
}

}  // namespace

std::vector<uint8_t> JoinPieces(const BytePieces& pieces) {
    size_t total = 0;
    for (const auto& p : pieces) total += p.size();
    std::vector<uint8_t> out;
    out.reserve(total);
    for (const auto& p : pieces) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct PngBandWriter::Bands {
    std::vector<Band> parts;
    bool headTaken = false;
    int taken = 0;       // bands handed out
    uint32_t adler = 1;  // of the bands handed out
};

PngBandWriter::PngBandWriter(const Image& img, bool opaque, int threads, size_t bandBytes)
    : img_(img), channels_(opaque ? 3 : 4), bands_(std::make_unique<Bands>()) {
    const size_t rowBytes = size_t(img.width) * size_t(channels_) + 1;
    if (bandBytes == 0) {
        // Bands of up to a few megabytes: enough of them to keep every thread busy, and
        // small enough that what the bands being worked on hold at once (filtered rows
        // and their compressed bytes, each up to a band) stays near a third of the
        // picture's size, however many threads there are. One thread takes bands of
        // 32 MB: a large picture still never needs a filtered copy of itself.
        const size_t raw = rowBytes * size_t(std::max(img.height, 0));
        bandBytes = threads > 1 ? std::max(std::min(size_t(4) << 20, raw / size_t(6 * threads)), size_t(256) << 10)
                                : size_t(32) << 20;
    }
    count_ = int(std::clamp<size_t>(rowBytes * size_t(std::max(img.height, 1)) / std::max<size_t>(bandBytes, 1), 1,
                                    size_t(std::max(img.height, 1))));
    bands_->parts.resize(size_t(count_));
}

PngBandWriter::~PngBandWriter() = default;

int PngBandWriter::BandBegin(int b) const { return int(int64_t(img_.height) * b / count_); }

void PngBandWriter::EncodeBand(int b) {
    if (b < 0 || b >= count_) return;
    EncodeRows(img_, channels_, BandBegin(b), BandBegin(b + 1), b == count_ - 1, bands_->parts[size_t(b)]);
}

// Each band is a data chunk of its own, so the file can be written before its size is
// known; the first also carries the zlib header, the last the checksum.
bool PngBandWriter::TakeReady(int encoded, BytePieces& out) {
    Bands& s = *bands_;
    encoded = std::min(encoded, count_);
    for (int b = s.taken; b < encoded; ++b)
        if (!s.parts[size_t(b)].ok || s.parts[size_t(b)].bytes.size() > 0x7FFFFFFF - 6) return false;
    try {
        if (!s.headTaken) {
            std::vector<uint8_t> head(8 + 25);
            static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            std::memcpy(head.data(), kSignature, 8);
            uint8_t* ihdr = head.data() + 8;
            PutU32(ihdr, 13);
            std::memcpy(ihdr + 4, "IHDR", 4);
            PutU32(ihdr + 8, uint32_t(img_.width));
            PutU32(ihdr + 12, uint32_t(img_.height));
            ihdr[16] = 8;
            ihdr[17] = channels_ == 3 ? 2 : 6;
            ihdr[18] = ihdr[19] = ihdr[20] = 0;
            PutU32(ihdr + 21, libdeflate_crc32(0, ihdr + 4, 17));
            out.push_back(std::move(head));
            s.headTaken = true;
        }
        for (; s.taken < encoded; ++s.taken) {
            Band& band = s.parts[size_t(s.taken)];
            const bool first = s.taken == 0, last = s.taken == count_ - 1;
            s.adler = AdlerCombine(s.adler, band.adler, band.rawSize);
            std::vector<uint8_t> start(first ? 10 : 8);
            PutU32(start.data(), uint32_t(band.bytes.size() + (first ? 2 : 0) + (last ? 4 : 0)));
            std::memcpy(start.data() + 4, "IDAT", 4);
            if (first) {
                start[8] = 0x78;  // deflate, 32K window
                start[9] = 0x9C;  // default-level hint; 0x789C is a multiple of 31
            }
            uint32_t crc = libdeflate_crc32(0, start.data() + 4, start.size() - 4);
            crc = libdeflate_crc32(crc, band.bytes.data(), band.bytes.size());
            std::vector<uint8_t> end(last ? 8 : 4);
            if (last) {
                PutU32(end.data(), s.adler);
                crc = libdeflate_crc32(crc, end.data(), 4);
            }
            PutU32(end.data() + end.size() - 4, crc);
            out.push_back(std::move(start));
            out.push_back(std::move(band.bytes));
            out.push_back(std::move(end));
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

Result<BytePieces> PngBandWriter::Finish() {
    BytePieces out;
    if (!TakeReady(count_, out)) return Fail("Png: out of memory or compression failed");
    try {
        std::vector<uint8_t> iend(12);
        PutU32(iend.data(), 0);
        std::memcpy(iend.data() + 4, "IEND", 4);
        PutU32(iend.data() + 8, libdeflate_crc32(0, iend.data() + 4, 4));
        out.push_back(std::move(iend));
    } catch (const std::exception&) {
        return Fail("Png: out of memory");
    }
    return out;
}

Result<BytePieces> EncodePngCompact(const Image& img, ThreadPool* pool, size_t bandBytes) {
    if (Status bad = CheckEncodable(img); !bad) return Fail(bad.error());
    const bool opaque = Opaque(img, pool);
    const int threads = pool ? pool->size() : 1;
    try {
        PngBandWriter writer(img, opaque, threads, bandBytes);
        const int bands = writer.bands();
        auto work = [&](int b, int) { writer.EncodeBand(b); };
        if (pool && bands > 1) pool->ParallelFor(bands, work);
        else for (int b = 0; b < bands; ++b) work(b, bands);
        auto file = writer.Finish();
        if (file || bands == 1) return file;
    } catch (const std::exception&) {
        return Fail("Png: out of memory");
    }
    // A band failed (out of memory, or a stream walk that never should fail): one
    // plain stream.
    try {
        PngBandWriter one(img, opaque, 1, ~size_t(0));
        one.EncodeBand(0);
        return one.Finish();
    } catch (const std::exception&) {
        return Fail("Png: out of memory");
    }
}

Status EncodePngCompactTo(const Image& img, ThreadPool* pool, const std::function<Status(BytePieces&)>& sink) {
    if (Status bad = CheckEncodable(img); !bad) return Fail(bad.error());
    const bool opaque = Opaque(img, pool);
    const int threads = pool ? pool->size() : 1;
    try {
        PngBandWriter writer(img, opaque, threads);
        const int bands = writer.bands();
        // Two bands a thread at a time: the threads stay busy, and what is held between
        // writes stays near a third of the picture's size (see the band size).
        const int wave = pool && bands > 1 ? 2 * threads : 1;
        for (int b0 = 0; b0 < bands; b0 += wave) {
            const int b1 = std::min(bands, b0 + wave);
            if (pool && b1 - b0 > 1) pool->ParallelFor(b1 - b0, [&](int i, int) { writer.EncodeBand(b0 + i); });
            else for (int b = b0; b < b1; ++b) writer.EncodeBand(b);
            BytePieces ready;
            if (!writer.TakeReady(b1, ready)) return Fail("Png: out of memory or compression failed");
            if (Status st = sink(ready); !st) return st;
        }
        auto tail = writer.Finish();
        if (!tail) return Fail(tail.error());
        return sink(tail.value());
    } catch (const std::exception&) {
        return Fail("Png: out of memory");
    }
}

}  // namespace eng
