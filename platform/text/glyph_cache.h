// Glyph access of a loaded font for the text layout: FreeType faces with a cache of
// 8-bit coverage bitmaps keyed by (pixel size, bold, code point).
//
// Threading: the renderer lays text out on its calling thread and only then hands the
// bitmaps to the band workers, which read them. Lookups are serialised per font; the
// pointers a lookup returns stay valid until the next TrimGlyphCaches().
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text/font.h"

namespace eng::text {

struct Glyph {
    uint32_t index = 0;             // glyph index in its face (for kerning)
    int width = 0, height = 0, pitch = 0;
    int left = 0, top = 0;          // bitmap offset from the pen: right, and up to the top row
    float advance = 0;              // pen advance in pixels
    std::vector<uint8_t> coverage;  // height rows of pitch bytes
};

// One glyph of a shaped run, in pixels at the em size it was shaped for.
struct ShapedGlyph {
    uint32_t glyphIndex = 0;
    float xOffset = 0, yOffset = 0;  // from the pen: right, and up
    float advance = 0;
    uint32_t cluster = 0;            // index of the first code point of its cluster in the run
};

struct FaceMetrics {
    float ascender = 0.8f;   // above the baseline, per pixel of em size
    float descender = 0.2f;  // below the baseline (positive), per pixel of em size
};

class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // The glyph of a code point at an em size in pixels; nullptr when the face cannot
    // render it (no face loaded). Code points the face lacks give its missing-glyph box.
    virtual const Glyph* GetGlyph(uint32_t codePoint, int emPixels, bool bold) = 0;
    // Horizontal kerning between two glyphs, in pixels at that em size.
    virtual float Kerning(const Glyph& left, const Glyph& right, int emPixels, bool bold) = 0;
    // The glyph with an index of this face (as shaping gives it); nullptr when it cannot
    // be rendered.
    virtual const Glyph* GetGlyphByIndex(uint32_t glyphIndex, int emPixels, bool bold) = 0;
    // Whether the face has a glyph of its own for the code point.
    virtual bool HasGlyph(uint32_t codePoint) = 0;
    // Shapes a run of code points with HarfBuzz, left to right (marks placed, ligatures
    // and kerning applied); appends to `out`. Text that must read right to left has been
    // put in visual order before.
    virtual void Shape(const uint32_t* codePoints, size_t count, int emPixels, bool bold,
                       std::vector<ShapedGlyph>& out) = 0;
    virtual FaceMetrics Metrics() const = 0;
    virtual size_t CachedGlyphs() const = 0;
};

// The glyph source of a font made by Font::Load/Get (nullptr for other fonts).
GlyphSource* GlyphsOf(Font* font);

// Drops the cached bitmaps of every font that holds more than `maxGlyphs` of them
// (text animated through many sizes). Call only when no glyph pointer is in use.
void TrimGlyphCaches(size_t maxGlyphs = 8192);

}  // namespace eng::text
