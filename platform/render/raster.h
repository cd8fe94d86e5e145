// Rasteriser core of the CPU renderer: inverse-mapped quads (solid or textured, any
// rotation), coverage-mask glyph blits and solid clears, each clipped to a rectangle of
// an RGBA8 framebuffer.
//
// Pixel model: a pixel is covered when its centre lies inside the quad (left and top
// edges inclusive in scan order, right edges exclusive), so quads that share an edge
// never both draw the pixels along it. Blending is straight-alpha "source over":
//   colour = src·a + dst·(1 − a), alpha = a + dst_alpha·(1 − a)
// computed in 8-bit fixed point with exact rounding of each product. Textures are
// sampled in premultiplied form (the renderer keeps premultiplied copies of textures
// that are not opaque), so filtering never bleeds the colour of transparent texels.
//
// Everything here runs on the band workers: no allocation, no shared mutable state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/image.h"
#include "platform/engine/resources.h"

namespace eng::raster {

// Pixel rectangle: columns [x0, x1), rows [r0, r1) counted top-first.
struct Clip {
    int x0 = 0, x1 = 0, r0 = 0, r1 = 0;
    bool empty() const { return x0 >= x1 || r0 >= r1; }
    bool operator==(const Clip&) const = default;
    Clip Intersect(const Clip& o) const {
        Clip c{x0 > o.x0 ? x0 : o.x0, x1 < o.x1 ? x1 : o.x1, r0 > o.r0 ? r0 : o.r0, r1 < o.r1 ? r1 : o.r1};
        return c;
    }
    long long Area() const { return empty() ? 0 : (long long)(x1 - x0) * (r1 - r0); }
    // This rectangle without `o` when what is left is a rectangle (o spans it fully in one
    // direction), else this rectangle unchanged.
    Clip Without(const Clip& o) const {
        const Clip i = Intersect(o);
        if (i.empty()) return *this;
        if (i == *this) return {};
        Clip c = *this;
        if (i.x0 == x0 && i.x1 == x1) {
            if (i.r0 == r0) c.r0 = i.r1;
            else if (i.r1 == r1) c.r1 = i.r0;
        } else if (i.r0 == r0 && i.r1 == r1) {
            if (i.x0 == x0) c.x0 = i.x1;
            else if (i.x1 == x1) c.x1 = i.x0;
        }
        return c;
    }
};

// An affine function f(x, y) = fx·x + fy·y + f0 of the framebuffer position, where x is
// the column and y the row counted top-first (pixel centres at +0.5).
struct Affine {
    double fx = 0, fy = 0, f0 = 0;
    double At(double x, double y) const { return fx * x + fy * y + f0; }
};

// Per texel row: the longest run of columns [x0, x1) whose texels are all zero
// (transparent, premultiplied). Pixels whose taps all fall in it are left as they are.
struct ClearRun {
    int32_t x0 = 0, x1 = 0;
};

// A quad prepared for drawing. u and v are the quad's own coordinates (0..1 across it);
// tx and ty are texel coordinates with the texel centres at whole numbers.
struct Quad {
    Affine u, v;
    Affine tx, ty;
    Clip bounds;                    // covered area, already clipped to the viewport
    const Image* texture = nullptr; // nullptr: solid colour
    WrapMode wrap = WrapMode::Clamp;
    bool bilinear = true;
    // Texels are premultiplied (colour × alpha); an opaque texture is that as it stands.
    bool opaqueTexture = false;     // every texel has alpha 255
    // One ClearRun per texel row of the texture (FindClearRuns), or nullptr.
    const ClearRun* clearRuns = nullptr;
    // Tint as premultiplied 8-bit RGBA (colour × alpha, alpha); for a solid quad this is
    // the colour drawn.
    uint8_t tint[4] = {255, 255, 255, 255};
};

// One glyph: an 8-bit coverage bitmap placed with its top-left pixel at (x, row).
struct GlyphBlit {
    int x = 0, row = 0;
    int width = 0, height = 0, pitch = 0;
    const uint8_t* coverage = nullptr;
    uint8_t color[4] = {255, 255, 255, 255};  // premultiplied colour, alpha
};

// Fills the rectangle with one colour (no blending: a camera clear).
void Fill(Image& frame, const Clip& clip, const uint8_t rgba[4]);

// Draws a quad clipped to `clip`.
void DrawQuad(Image& frame, const Clip& clip, const Quad& q);

// The same quad drawn by the general scanline path only, without the specialised spans
// (exact copies, upright rows, turned columns): what the fast paths must reproduce.
void DrawQuadReference(Image& frame, const Clip& clip, const Quad& q);

// The quad drawn onto transparent zeros over its bounds: out (bounds-sized, its buffer
// reused) holds each pixel's premultiplied source, so that BlendFiltered of it gives the
// same bytes as DrawQuad wherever the clip starts at the bounds' left column (a span's
// texel steps start at its first drawn pixel).
void FilterQuad(const Quad& q, Image& out);

// Source-over of a FilterQuad result whose top-left pixel is (x0, r0) onto the frame,
// clipped; runs (one per row of `filtered`, or nullptr) are zero runs left as they are.
void BlendFiltered(Image& frame, const Clip& clip, const Image& filtered, const ClearRun* runs, int x0, int r0);

// A FilterQuad result whose pixels are one straight colour premultiplied by each pixel's
// alpha (colour · alpha / 255 rounded, alpha), but for a few that filtering rounded
// otherwise: an overlay of a single colour, tinted or not. Kept as the colour, one alpha
// byte a pixel and those few pixels as they are, it is a quarter of the memory to read
// each time it is blended, for the same bytes.
struct AlphaPlane {
    struct Exception {
        int32_t column = 0;
        uint8_t rgb[3] = {};
    };
    int width = 0, height = 0;
    uint8_t colour[3] = {};
    std::vector<uint8_t> alpha;           // row after row, top row first
    std::vector<Exception> exceptions;    // row after row, by column
    std::vector<uint32_t> rowExceptions;  // row r's: [rowExceptions[r], rowExceptions[r + 1])
};

// The plane of `premultiplied` into out; false (out untouched) when more than one pixel
// in 128 is not the colour's.
bool ToAlphaPlane(const Image& premultiplied, AlphaPlane& out);

// BlendFiltered of the picture a plane was taken from, from the plane.
void BlendAlphaPlane(Image& frame, const Clip& clip, const AlphaPlane& plane, const ClearRun* runs, int x0, int r0);

// Source-over of `count` premultiplied RGBA pixels from src onto dst (one row): each
// product rounded, held at 255; all-zero pixels leave dst as it is.
void BlendPremultipliedRow(uint8_t* dst, const uint8_t* src, int count);

// A small picture of a region of `src` by point samples: pixel (i, j) of the n × n
// `out` is the rounded mean of m × m samples (m is 1 or 2), sample (a, b) of it being the
// texel at column floor(ux[i·m + a] + vx[j·m + b]) and row floor(uy[i·m + a] +
// vy[j·m + b]) (top row first); a sample outside `src` is black. Its alpha is 255.
void AverageSamples(const Image& src, const float* ux, const float* uy, const float* vx, const float* vy, int n,
                    int m, Image& out);

// True when drawing the quad sets every pixel of its bounds whatever was there before:
// opaque, axis-aligned, its row spans cover the bounds, and drawable.
bool CoversBounds(const Quad& q);

// The rows [from, to) of the longest run of texel rows that are opaque in every column.
void FindOpaqueRows(const Image& img, int& from, int& to);

// The part of the quad's bounds that drawing it sets whatever was there before, when
// texel rows [row0, row1) of its texture are opaque in every column: all the columns of
// the rows whose filter taps (with a texel to spare on either side) lie in those rows.
// Only for an upright, unturned bilinear quad with an opaque tint whose row spans cover
// its bounds; empty otherwise.
Clip OpaqueCore(const Quad& q, int row0, int row1);

// Draws one glyph clipped to `clip`.
void DrawGlyph(Image& frame, const Clip& clip, const GlyphBlit& g);

// True when every pixel of the image has alpha 255 (of rows [row0, row1) only).
bool IsOpaque(const Image& img);
bool IsOpaque(const Image& img, int row0, int row1);

// dst = src with each colour multiplied by its alpha (dst is resized; its buffer reused).
void Premultiply(const Image& src, Image& dst);

// runs[y] = the longest run of all-zero texels of row y.
void FindClearRuns(const Image& premultiplied, std::vector<ClearRun>& runs);

// Whether the AVX2 spans may be used where the processor has them (default true). The
// portable spans give the same bytes; tests switch between the two.
void SetVectorSpans(bool allowed);
bool VectorSpansActive();
// Whether the AVX-512 kernels may be used among them (default true): switched off, the
// AVX2 ones do their part, which tests check on processors that have both.
void SetWideSpans(bool allowed);

// Rounded x / 255 for x in 0..65025 (the product of two 8-bit values).
inline constexpr uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

}  // namespace eng::raster
