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
#include <string>
#include <string_view>
#include <unordered_map>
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
    int missing = 0;  // characters that no font of the chain has (drawn as the missing-glyph box)
};

// One decoded character with its style.
struct StyledChar {
    uint32_t codePoint = 0;
    Color color;
    bool bold = false;
};

// Decodes UTF-8 (malformed bytes become U+FFFD) and, with richText, applies the tags.
void ParseRichText(std::string_view text, bool richText, Color base, std::vector<StyledChar>& out);

// Text with right-to-left letters is given in reading order: it is broken into lines in
// that order, then each line is joined (Arabic presentation forms) and drawn in visual
// order, so the first words read are on the top line.
//
// Each character is drawn from the first font of the chain that has it: the label's
// font, the normal font, the CJK font, the Thai font (a combining mark stays with the
// font of the letter it sits on when that font has it). Runs of one font are shaped with
// HarfBuzz, which places Thai and Vietnamese marks and applies kerning.
// Keeps its working buffers and a cache of shaped runs between calls: laying out the same
// texts again allocates nothing.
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
        float advance;  // includes kerning
        float dx, dy;   // placement from the pen (marks)
        uint32_t codePoint;  // of the glyph's cluster for its first glyph, else 0
        int charIndex;       // the first character of its cluster
    };
    struct Line { int begin, end; float width; };
    struct RunKey {
        GlyphSource* source;
        int em;
        bool bold;
        std::u32string text;
        bool operator==(const RunKey&) const = default;
    };
    struct RunKeyHash { size_t operator()(const RunKey& k) const; };
    // Where a line may start without a space before it (Thai words, CJK characters), by
    // ICU's line breaking; for the characters of the current text.
    void FindWordBreaks();
    const std::vector<ShapedGlyph>& ShapeRun(GlyphSource* source, int em, bool bold, size_t begin, size_t end);

    FontPtr chain_[3];  // normal, CJK, Thai
    std::vector<StyledChar> chars_;
    std::vector<GlyphSource*> sources_;
    std::vector<Item> items_;
    std::vector<Line> lines_;
    RunKey probe_;
    std::u32string breaksFor_;      // the text whose breaks are in breakBefore_
    std::vector<bool> breakBefore_;
    std::unordered_map<RunKey, std::vector<ShapedGlyph>, RunKeyHash> shaped_;
    // Right-to-left texts in their visual lines, by font, line height, wrap width and text.
    std::unordered_map<std::string, std::string> visual_;
    std::string visualKey_;
    bool inVisualOrder_ = false;  // laying out (or measuring) text already in visual order
};

}  // namespace eng::text
