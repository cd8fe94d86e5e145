// Text layout for labels: UTF-8 decoding, rich-text tags, line breaking (on "\n" and
// at a wrap width), line spacing, anchors and alignment. The result is a list of glyph
// bitmaps placed in screen pixels; the renderer blits them.
//
// A line is `lineHeight` pixels tall: the em size is chosen so that the font's
// ascender-to-descender height fills the line; lines follow each other every
// lineHeight × lineSpacing pixels. Text is laid out upright (labels on rotated objects
// are drawn unrotated).
//
// Rich text (when on): "<color=#rrggbb>", "<color=#rrggbbaa>", "<color=name>" (red,
// green, blue, white, black, yellow, cyan, magenta, orange, grey/gray) up to "</color>",
// and "<b>" up to "</b>" for the bold face. Tags nest. Anything else that looks like a
// tag is drawn as text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/renderers.h"
#include "platform/text/glyph_cache.h"

namespace eng::text {

struct LayoutStyle {
    float lineHeight = 16;   // pixels
    float lineSpacing = 1;
    float wrapWidth = 0;     // pixels; 0 = no wrapping
    TextAnchor anchor = TextAnchor::MiddleCenter;
    TextAlign alignment = TextAlign::Center;
    bool richText = true;
    Color color = Color::White();
};

// A glyph placed on the screen: its bitmap's top-left pixel is column x, and row yTop
// counted from the bottom of the screen (the bitmap runs downwards from there).
struct PlacedGlyph {
    const Glyph* glyph = nullptr;
    int x = 0, yTop = 0;
    Color color;
};

struct TextBox {
    float left = 0, bottom = 0, width = 0, height = 0;  // the block, in screen pixels
    int lines = 0;
};

// One decoded character with its style.
struct StyledChar {
    uint32_t codePoint = 0;
    Color color;
    bool bold = false;
};

// Decodes UTF-8 (malformed bytes become U+FFFD) and, with richText, applies the tags.
void ParseRichText(std::string_view text, bool richText, Color base, std::vector<StyledChar>& out);

// Code points that the label's font lacks are drawn with the normal font.
// Keeps its working buffers between calls: laying out the same texts again allocates
// nothing.
class TextLayouter {
public:
    // Lays `text` out with its anchor point at (x, y) (screen pixels, bottom-left origin)
    // and appends the glyphs to `out`. Returns the block's box.
    TextBox Layout(Font* font, std::string_view text, const LayoutStyle& style, float x, float y,
                   std::vector<PlacedGlyph>& out);

private:
    struct Item {
        const Glyph* glyph;
        Color color;
        float advance;  // includes the kerning towards the next character
        uint32_t codePoint;
    };
    struct Line { int begin, end; float width; };
    FontPtr normal_;  // fallback for code points a font lacks
    std::vector<StyledChar> chars_;
    std::vector<Item> items_;
    std::vector<Line> lines_;
};

}  // namespace eng::text
