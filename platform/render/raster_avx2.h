// The AVX2 kernels of the rasteriser: eight pixels per step with the lane arithmetic of
// the portable spans (16-bit products, the same roundings), so both give the same bytes.
// Each does the first multiple of eight pixels it can and returns how many it did; the
// caller finishes the rest with the portable code. Without x86 they do nothing (return 0).
// Internal to platform/render.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/render/raster_lanes.h"

namespace eng::raster {

// True when the processor has AVX2 and the vector spans are allowed (SetVectorSpans).
bool UseAvx2();
// True when UseAvx2() and the processor also has AVX-512BW.
bool UseAvx512bw();

// o[i] = (t[i]·(256 − fy) + b[i]·fy + 128) >> 8 per channel: two texel rows filtered
// vertically.
int VerticalRunAvx2(uint8_t* o, const uint8_t* t, const uint8_t* b, int run, uint16_t fy);

// The horizontal half of the upright span: pixel n filters the vertically filtered row
// v at column (t + n·dtx) >> 16 and the next one, then tints and blends.
template <Tint T, Blend B>
int UprightPixelsAvx2(uint8_t* d, int len, int32_t t, int32_t dtx, const uint8_t* v, const uint8_t tint[4]);

// The largest step (in 16.16) UprightPixelsAvx2 takes: its coordinates are 32-bit and
// eight steps of up to 256 texels stay far inside that range.
inline constexpr int64_t kAvx2MaxStep = int64_t(256) << kFixedBits;

// Eight rows of a picture turned by 90°, copied (no filtering): pixel m of row n
// (d + n·dStride) is texel cmin + (up ? n : 7 − n) of texel row m (s + m·sStep, s at
// texel cmin). Blocks of 8 × 8 are transposed in registers.
int TurnedRowsAvx2(uint8_t* d, size_t dStride, const uint8_t* s, ptrdiff_t sStep, bool up, int count);
// The same for sixteen rows (texel cmin + (up ? n : 15 − n) to row n), taking each texel
// row's 64 bytes at once.
int TurnedRows16Avx2(uint8_t* d, size_t dStride, const uint8_t* s, ptrdiff_t sStep, bool up, int count);

// Premultiplied pixels s over d.
int BlendPremulAvx2(uint8_t* d, const uint8_t* s, int count);
// The same sixteen pixels a step (call only when UseAvx512bw()).
int BlendPremulAvx512(uint8_t* d, const uint8_t* s, int count);
// A straight colour premultiplied by each pixel's alpha a[n] over d: the bytes of
// BlendPremulAvx2 with s[n] = (colour · a[n] / 255 rounded, a[n]).
int BlendColourAlphaAvx2(uint8_t* d, const uint8_t* a, int count, const uint8_t colour[3]);
// The same sixteen pixels a step and the rest through masks: all count (call only when
// UseAvx512bw()).
int BlendColourAlphaAvx512(uint8_t* d, const uint8_t* a, int count, const uint8_t colour[3]);

// Pixels [i0, i0 + count) of one row of AverageSamples: sx / sy hold the n sample
// positions of each column of samples a (a·n + i), vx / vy those of the row's sample rows b.
int AverageSamplesAvx2(uint8_t* out, const uint8_t* src, int width, int height, const float* sx, const float* sy,
                       const float* vx, const float* vy, int n, int m, int i0, int count);

// d = s with each colour multiplied by its alpha (rounded), alpha kept.
int PremultiplyAvx2(uint8_t* d, const uint8_t* s, int count);

// A premultiplied solid colour over d.
int BlendSolidAvx2(uint8_t* d, int count, const uint8_t pm[4]);

}  // namespace eng::raster
