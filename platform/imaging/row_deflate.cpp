// The row deflate encoder: a greedy parse over two fixed distances, blocks of up
// to kBlockSymbols symbols with their own Huffman codes (length-limited to 15 bits), a
// stored block wherever that is smaller, and a 64-bit bit writer.
#include "platform/imaging/row_deflate.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace {

// Symbols per block: small enough for the codes to follow the picture's changes, large
// enough that the block header (about 60-90 bytes) costs little.
constexpr size_t kBlockSymbols = 1 << 15;
constexpr int kMinMatch = 4, kMaxMatch = 258;
constexpr int kLitLenSymbols = 286, kDistSymbols = 30, kCodeLenSymbols = 19;
constexpr size_t kStoredMax = 65535;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kCodeLenOrder[kCodeLenSymbols] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Length 3..258 to its code (0..28, for symbol 257 + code).
struct LengthTable {
    uint8_t code[kMaxMatch + 1];
    constexpr LengthTable() : code() {
        for (int c = 0; c < 29; ++c) {
            const int hi = c == 28 ? kMaxMatch : kLengthBase[c] + (1 << kLengthExtra[c]) - 1;
            for (int l = kLengthBase[c]; l <= hi && l <= kMaxMatch; ++l) code[l] = uint8_t(c);
        }
        code[kMaxMatch] = 28;  // 258 has its own code, not 227 + 31 of code 27
    }
};
constexpr LengthTable kLengths;

// Distance 1..32768 to its code (0..29) and extra bits.
inline int DistanceCode(uint32_t d, int& extraBits, uint32_t& extra) {
    const uint32_t x = d - 1;
    if (x < 4) {
        extraBits = 0;
        extra = 0;
        return int(x);
    }
    const int l = 31 - __builtin_clz(x);
    extraBits = l - 1;
    extra = x & ((1u << extraBits) - 1);
    return 2 * l + int((x >> (l - 1)) & 1);
}

// Huffman code lengths for `freq`, none longer than maxLen. Every code made is complete:
// with fewer than two symbols in use, two get length 1.
void CodeLengths(const uint32_t* freq, int n, int maxLen, uint8_t* lens) {
    std::memset(lens, 0, size_t(n));
    int syms[kLitLenSymbols];
    int m = 0;
    for (int s = 0; s < n; ++s)
        if (freq[s]) syms[m++] = s;
    if (m < 2) {
        const int a = m ? syms[0] : 0;
        lens[a] = 1;
        lens[a == 0 ? 1 : 0] = 1;
        return;
    }
    std::sort(syms, syms + m, [&](int a, int b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });
    // Two queues: the sorted leaves and the internal nodes, made in order of weight.
    uint32_t weight[2 * kLitLenSymbols];
    int parent[2 * kLitLenSymbols];
    for (int i = 0; i < m; ++i) weight[i] = freq[syms[i]];
    int leaf = 0, node = m;
    auto take = [&](int made) {
        if (leaf < m && (node >= made || weight[leaf] <= weight[node])) return leaf++;
        return node++;
    };
    for (int made = m; made < 2 * m - 1; ++made) {
        const int a = take(made), b = take(made);
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = made;
    }
    int depth[2 * kLitLenSymbols];
    int count[2 * kLitLenSymbols] = {};
    depth[2 * m - 2] = 0;
    for (int k = 2 * m - 3; k >= 0; --k) depth[k] = depth[parent[k]] + 1;
    for (int i = 0; i < m; ++i) ++count[std::min(depth[i], maxLen)];
    // Codes folded down to maxLen over-fill the code space; lengthen shorter ones until
    // it is exactly full again.
    uint32_t total = 0;
    for (int l = 1; l <= maxLen; ++l) total += uint32_t(count[l]) << (maxLen - l);
    while (total > (1u << maxLen)) {
        --count[maxLen];
        for (int l = maxLen - 1; l > 0; --l)
            if (count[l]) {
                --count[l];
                count[l + 1] += 2;
                break;
            }
        --total;
    }
    // The rarest symbols get the longest codes.
    int k = 0;
    for (int l = maxLen; l >= 1; --l)
        for (int c = 0; c < count[l]; ++c) lens[syms[k++]] = uint8_t(l);
}

// Canonical codes, bit-reversed for writing LSB first.
void CodesFor(const uint8_t* lens, int n, uint16_t* codes) {
    int count[16] = {};
    for (int s = 0; s < n; ++s) ++count[lens[s]];
    count[0] = 0;
    int next[16] = {};
    for (int l = 1, code = 0; l <= 15; ++l) {
        code = (code + count[l - 1]) << 1;
        next[l] = code;
    }
    for (int s = 0; s < n; ++s) {
        const int l = lens[s];
        if (!l) {
            codes[s] = 0;
            continue;
        }
        const uint32_t c = uint32_t(next[l]++);
        uint32_t r = 0;
        for (int b = 0; b < l; ++b) r |= ((c >> b) & 1u) << (l - 1 - b);
        codes[s] = uint16_t(r);
    }
}

struct BitWriter {
    uint8_t* out;
    uint64_t buf = 0;
    int count = 0;
    // At most 56 bits between flushes.
    void Put(uint64_t bits, int n) {
        buf |= bits << count;
        count += n;
    }
    void Flush() {
        std::memcpy(out, &buf, 8);
        const int bytes = count >> 3;
        out += bytes;
        buf = bytes == 8 ? 0 : buf >> (bytes * 8);
        count &= 7;
    }
    void AlignToByte() {
        Flush();
        if (count) {
            ++out;
            buf = 0;
            count = 0;
        }
    }
};

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// How many bytes from a and b agree, up to `limit`.
inline size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        const uint64_t x = Load64(a + n) ^ Load64(b + n);
        if (x) return n + size_t(__builtin_ctzll(x) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// A match: bit 31 set, length in bits 16..24, distance - 1 in bits 0..14.
constexpr uint32_t kMatchFlag = 1u << 31;

struct Block {
    uint32_t symbols[kBlockSymbols];
    size_t count = 0;
    uint32_t litFreq[kLitLenSymbols];
    uint32_t distFreq[kDistSymbols];
    uint64_t extraBits = 0;
};

// Writes the block's symbols with dynamic codes, or `raw` stored when that is smaller.
void WriteBlock(BitWriter& w, const Block& b, const uint8_t* raw, size_t rawSize, bool final) {
    uint8_t litLens[kLitLenSymbols], distLens[kDistSymbols];
    CodeLengths(b.litFreq, kLitLenSymbols, 15, litLens);
    CodeLengths(b.distFreq, kDistSymbols, 15, distLens);
    int hlit = kLitLenSymbols, hdist = kDistSymbols;
    while (hlit > 257 && !litLens[hlit - 1]) --hlit;
    while (hdist > 1 && !distLens[hdist - 1]) --hdist;

    // The code lengths, run-length coded: symbol in the low 5 bits, extra value above.
    uint8_t all[kLitLenSymbols + kDistSymbols];
    std::memcpy(all, litLens, size_t(hlit));
    std::memcpy(all + hlit, distLens, size_t(hdist));
    const int total = hlit + hdist;
    uint16_t runs[kLitLenSymbols + kDistSymbols];
    int nruns = 0;
    uint32_t clFreq[kCodeLenSymbols] = {};
    for (int i = 0; i < total;) {
        const uint8_t v = all[i];
        int run = 1;
        while (i + run < total && all[i + run] == v) ++run;
        i += run;
        if (v == 0) {
            while (run >= 11) {
                const int r = std::min(run, 138);
                runs[nruns++] = uint16_t(18 | (r - 11) << 5);
                run -= r;
            }
            if (run >= 3) {
                runs[nruns++] = uint16_t(17 | (run - 3) << 5);
                run = 0;
            }
        } else {
            runs[nruns++] = v;
            --run;
            while (run >= 3) {
                const int r = std::min(run, 6);
                runs[nruns++] = uint16_t(16 | (r - 3) << 5);
                run -= r;
            }
        }
        while (run-- > 0) runs[nruns++] = v;
    }
    for (int i = 0; i < nruns; ++i) ++clFreq[runs[i] & 31];
    uint8_t clLens[kCodeLenSymbols];
    CodeLengths(clFreq, kCodeLenSymbols, 7, clLens);
    int hclen = kCodeLenSymbols;
    while (hclen > 4 && !clLens[kCodeLenOrder[hclen - 1]]) --hclen;

    static constexpr uint8_t kRunExtra[3] = {2, 3, 7};
    uint64_t bits = 3 + 5 + 5 + 4 + 3 * uint64_t(hclen) + b.extraBits;
    for (int i = 0; i < nruns; ++i) {
        const int s = runs[i] & 31;
        bits += clLens[s] + (s >= 16 ? kRunExtra[s - 16] : 0);
    }
    for (int s = 0; s < kLitLenSymbols; ++s) bits += uint64_t(b.litFreq[s]) * litLens[s];
    for (int s = 0; s < kDistSymbols; ++s) bits += uint64_t(b.distFreq[s]) * distLens[s];
    const uint64_t storedBits = (rawSize / kStoredMax + 1) * 40 + uint64_t(rawSize) * 8 + 7;

    if (storedBits < bits) {
        size_t left = rawSize;
        do {
            const size_t len = std::min(left, kStoredMax);
            left -= len;
            w.Put(final && left == 0 ? 1 : 0, 3);
            w.AlignToByte();
            w.out[0] = uint8_t(len);
            w.out[1] = uint8_t(len >> 8);
            w.out[2] = uint8_t(~len);
            w.out[3] = uint8_t(~len >> 8);
            if (len > 0) {  // an empty input may have no buffer at all
                std::memcpy(w.out + 4, raw, len);
                raw += len;
            }
            w.out += 4 + len;
        } while (left > 0);
        return;
    }

    uint16_t litCodes[kLitLenSymbols], distCodes[kDistSymbols], clCodes[kCodeLenSymbols];
    CodesFor(litLens, kLitLenSymbols, litCodes);
    CodesFor(distLens, kDistSymbols, distCodes);
    CodesFor(clLens, kCodeLenSymbols, clCodes);
    w.Put((final ? 1 : 0) | 2 << 1, 3);
    w.Put(uint64_t(hlit - 257), 5);
    w.Put(uint64_t(hdist - 1), 5);
    w.Put(uint64_t(hclen - 4), 4);
    w.Flush();
    for (int i = 0; i < hclen; ++i) {
        w.Put(clLens[kCodeLenOrder[i]], 3);
        if (i % 8 == 7) w.Flush();
    }
    w.Flush();
    for (int i = 0; i < nruns; ++i) {
        const int s = runs[i] & 31;
        w.Put(clCodes[s], clLens[s]);
        if (s >= 16) w.Put(uint64_t(runs[i] >> 5), kRunExtra[s - 16]);
        w.Flush();
    }
    // The symbols; literals go three to a flush (45 bits at most).
    const uint32_t* sym = b.symbols;
    const uint32_t* end = b.symbols + b.count;
    while (sym < end) {
        const uint32_t s = *sym++;
        if (!(s & kMatchFlag)) {
            w.Put(litCodes[s], litLens[s]);
            if (sym < end && !(*sym & kMatchFlag)) {
                w.Put(litCodes[*sym], litLens[*sym]);
                ++sym;
                if (sym < end && !(*sym & kMatchFlag)) {
                    w.Put(litCodes[*sym], litLens[*sym]);
                    ++sym;
                }
            }
            w.Flush();
            continue;
        }
        const uint32_t len = (s >> 16) & 0x1FF, dist = (s & 0x7FFF) + 1;
        const int lc = kLengths.code[len];
        w.Put(litCodes[257 + lc], litLens[257 + lc]);
        w.Put(len - kLengthBase[lc], kLengthExtra[lc]);
        int eb;
        uint32_t ev;
        const int dc = DistanceCode(dist, eb, ev);
        w.Put(distCodes[dc], distLens[dc]);
        w.Put(ev, eb);
        w.Flush();
    }
    w.Put(litCodes[256], litLens[256]);
    w.Flush();
}

}  // namespace

size_t RowDeflateBound(size_t size) {
    // Stored blocks at worst: 5 bytes for each 64K and for each block start, plus the
    // closing empty block and the bit writer's 8 bytes of overrun.
    return size + (size / kStoredMax + size / kBlockSymbols + 2) * 5 + 32;
}

size_t DeflateRows(const uint8_t* data, size_t size, int pixelBytes, bool last, uint8_t* out) {
    // The byte before and the pixel before; on a tie the nearer one (its code is cheaper).
    const uint32_t cands[2] = {1, uint32_t(std::clamp(pixelBytes, 1, 8))};
    const int ncands = cands[1] == 1 ? 1 : 2;
    static thread_local Block block;
    BitWriter w{out};
    size_t pos = 0;
    do {
        Block& b = block;
        b.count = 0;
        b.extraBits = 0;
        std::memset(b.litFreq, 0, sizeof b.litFreq);
        std::memset(b.distFreq, 0, sizeof b.distFreq);
        const size_t start = pos;
        while (pos < size && b.count < kBlockSymbols) {
            size_t best = 0;
            uint32_t bestD = 0;
            const size_t limit = std::min(size - pos, size_t(kMaxMatch));
            if (limit >= size_t(kMinMatch)) {
                const uint32_t here = Load32(data + pos);
                for (int c = 0; c < ncands; ++c) {
                    const uint32_t d = cands[c];
                    if (d > pos || Load32(data + pos - d) != here) continue;
                    const size_t len = 4 + MatchLength(data + pos + 4, data + pos + 4 - d, limit - 4);
                    if (len > best) {
                        best = len;
                        bestD = d;
                    }
                }
            }
            if (best == 0) {
                const uint8_t v = data[pos++];
                b.symbols[b.count++] = v;
                ++b.litFreq[v];
                continue;
            }
            b.symbols[b.count++] = kMatchFlag | uint32_t(best) << 16 | (bestD - 1);
            const int lc = kLengths.code[best];
            ++b.litFreq[257 + lc];
            int eb;
            uint32_t ev;
            ++b.distFreq[DistanceCode(bestD, eb, ev)];
            b.extraBits += uint64_t(kLengthExtra[lc]) + uint64_t(eb);
            pos += best;
        }
        b.litFreq[256] = 1;
        WriteBlock(w, b, data + start, pos - start, last && pos == size);
    } while (pos < size);
    if (!last) {
        // An empty stored block: the stream stays open and ends on a byte boundary.
        w.Put(0, 3);
        w.AlignToByte();
        const uint8_t marker[4] = {0x00, 0x00, 0xFF, 0xFF};
        std::memcpy(w.out, marker, 4);
        w.out += 4;
    } else {
        w.AlignToByte();
    }
    return size_t(w.out - out);
}

}  // namespace eng
