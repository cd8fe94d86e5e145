// The rasteriser's spans: one row of a quad, from its first covered pixel, with the texel
// coordinates stepping by (dtx, dty) per pixel in 16.16 fixed point. The general span
// filters every pixel on its own; the upright span (dty = 0) filters the two texel rows
// once per texel column; the column span (dtx = 0, turned by ±90°) walks down one pair of
// texel columns. All give the bytes of the general one. Internal to platform/render.
#pragma once

#include <cstdint>

#include "platform/base/image.h"
#include "platform/render/raster.h"
#include "platform/render/raster_lanes.h"

namespace eng::raster {

// dst: the span's first pixel; tint: premultiplied RGBA in both lane halves; clear: the
// texture's ClearRuns or nullptr.
using SpanFn = void (*)(uint8_t* dst, int count, int64_t tx, int64_t ty, int64_t dtx, int64_t dty,
                        const Image& tex, u16x8 tint, const ClearRun* clear);

// Blend::Store is only for an opaque texture with Tint::Plain.
SpanFn GeneralSpan(WrapMode wrap, Filter filter, Tint tint, Blend blend);
// Bilinear, dty = 0.
SpanFn UprightSpan(WrapMode wrap, Tint tint, Blend blend);
// Bilinear, dtx = 0; RowFraction::Zero when every pixel sits on a texel row.
SpanFn ColumnSpan(WrapMode wrap, Tint tint, Blend blend, RowFraction rows);
// An opaque, untinted texture turned by ±90° whose texel centres fall on pixel centres.
SpanFn ColumnCopySpan(WrapMode wrap);

// count pixels set to rgba.
void FillSpan(uint8_t* dst, int count, const uint8_t rgba[4]);
// A premultiplied colour over count pixels.
void BlendSolidSpan(uint8_t* dst, int count, const uint8_t pm[4]);
// count premultiplied pixels src over dst.
void BlendPremulSpan(uint8_t* dst, const uint8_t* src, int count);
// A straight colour premultiplied by each pixel's alpha (alpha[n]) over count pixels: the
// bytes of BlendPremulSpan of those premultiplied pixels.
void BlendColourAlphaSpan(uint8_t* dst, const uint8_t* alpha, int count, const uint8_t colour[3]);

}  // namespace eng::raster
