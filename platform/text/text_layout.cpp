// Label layout: rich-text parsing, line breaking and placement of glyph bitmaps.
#include "platform/text/text_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace eng::text {
namespace {

// One code point from UTF-8 at s[i]; advances i. Malformed input gives U+FFFD and
// consumes one byte, so decoding always makes progress.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) { ++i; return b0; }
    int len = 0;
    uint32_t cp = 0;
    if ((b0 & 0xe0) == 0xc0) { len = 2; cp = b0 & 0x1f; }
    else if ((b0 & 0xf0) == 0xe0) { len = 3; cp = b0 & 0x0f; }
    else if ((b0 & 0xf8) == 0xf0) { len = 4; cp = b0 & 0x07; }
    else { ++i; return 0xfffd; }
    if (i + size_t(len) > s.size()) { ++i; return 0xfffd; }
    for (int k = 1; k < len; ++k) {
        const uint8_t b = byte(i + size_t(k));
        if ((b & 0xc0) != 0x80) { ++i; return 0xfffd; }
        cp = (cp << 6) | (b & 0x3f);
    }
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) { ++i; return 0xfffd; }
    i += size_t(len);
    return cp;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseColorValue(std::string_view v, Color& out) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        if (v.size() != 7 && v.size() != 9) return false;
        float ch[4] = {1, 1, 1, 1};
        for (size_t k = 0; k * 2 + 1 < v.size(); ++k) {
            const int hi = HexDigit(v[1 + 2 * k]), lo = HexDigit(v[2 + 2 * k]);
            if (hi < 0 || lo < 0) return false;
            ch[k] = float(hi * 16 + lo) / 255.0f;
        }
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    struct Named { const char* name; Color c; };
    static constexpr Named kNames[] = {
        {"red", {1, 0, 0, 1}},        {"green", {0, 128 / 255.0f, 0, 1}},
        {"blue", {0, 0, 1, 1}},       {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},      {"yellow", {1, 1, 0, 1}},
        {"cyan", {0, 1, 1, 1}},       {"magenta", {1, 0, 1, 1}},
        {"orange", {1, 165 / 255.0f, 0, 1}}, {"grey", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
        {"gray", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
    };
    for (const Named& n : kNames)
        if (EqualsNoCase(v, n.name)) { out = n.c; return true; }
    return false;
}

}  // namespace

void ParseRichText(std::string_view text, bool richText, Color base, std::vector<StyledChar>& out) {
    out.clear();
    std::array<Color, 32> stack;
    int depth = 0;      // colour tags open
    int boldDepth = 0;  // bold tags open
    size_t i = 0;
    while (i < text.size()) {
        if (richText && text[i] == '<') {
            const size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view tag = text.substr(i + 1, close - i - 1);
                bool consumed = false;
                if (EqualsNoCase(tag, "b")) {
                    ++boldDepth;
                    consumed = true;
                } else if (EqualsNoCase(tag, "/b") && boldDepth > 0) {
                    --boldDepth;
                    consumed = true;
                } else if (EqualsNoCase(tag, "/color") && depth > 0) {
                    --depth;
                    consumed = true;
                } else if (tag.size() > 6 && EqualsNoCase(tag.substr(0, 6), "color=")) {
                    Color c;
                    if (ParseColorValue(tag.substr(6), c)) {
                        c.a *= base.a;
                        if (depth < int(stack.size())) stack[size_t(depth)] = c;
                        ++depth;
                        consumed = true;
                    }
                }
                if (consumed) {
                    i = close + 1;
                    continue;
                }
            }
        }
        StyledChar ch;
        ch.codePoint = DecodeUtf8(text, i);
        ch.color = depth > 0 ? stack[size_t(std::min(depth, int(stack.size())) - 1)] : base;
        ch.bold = boldDepth > 0;
        out.push_back(ch);
    }
}

TextBox TextLayouter::Layout(Font* font, std::string_view text, const LayoutStyle& style, float x, float y,
                             std::vector<PlacedGlyph>& out) {
    TextBox box;
    if (!normal_) normal_ = Font::Get(FontKind::Normal);
    GlyphSource* const fallback = GlyphsOf(normal_.get());
    GlyphSource* glyphs = GlyphsOf(font);
    if (!glyphs) glyphs = fallback;
    if (!glyphs || !(style.lineHeight > 0) || text.empty()) return box;

    const FaceMetrics m = glyphs->Metrics();
    const float lineH = style.lineHeight;
    const int em = std::max(1, int(std::lround(lineH / (m.ascender + m.descender))));
    const float ascent = lineH * m.ascender / (m.ascender + m.descender);

    ParseRichText(text, style.richText, style.color, chars_);
    items_.clear();
    const Glyph* prev = nullptr;
    bool prevBold = false;
    GlyphSource* prevSource = nullptr;
    for (const StyledChar& c : chars_) {
        uint32_t cp = c.codePoint;
        if (cp == '\r') continue;
        if (cp == '\t') cp = ' ';
        Item it{nullptr, c.color, 0, cp};
        GlyphSource* source = glyphs;
        if (cp != '\n') {
            it.glyph = glyphs->GetGlyph(cp, em, c.bold);
            // A code point the face lacks is taken from the normal font when that has it.
            if (it.glyph && it.glyph->index == 0 && fallback && fallback != glyphs && cp > ' ') {
                const Glyph* g = fallback->GetGlyph(cp, em, c.bold);
                if (g && g->index != 0) {
                    it.glyph = g;
                    source = fallback;
                }
            }
            if (it.glyph) {
                it.advance = it.glyph->advance;
                if (prev && prevBold == c.bold && prevSource == source && !items_.empty())
                    items_.back().advance += source->Kerning(*prev, *it.glyph, em, c.bold);
            }
        }
        prev = it.glyph;
        prevBold = c.bold;
        prevSource = source;
        items_.push_back(it);
    }

    // Lines: a newline ends one; past the wrap width the line breaks at its last space
    // (which is dropped), or before the character that overflows when it has none.
    lines_.clear();
    const int n = int(items_.size());
    int begin = 0, lastSpace = -1;
    float width = 0;
    const auto widthOf = [&](int b, int e) {
        float w = 0;
        for (int k = b; k < e; ++k) w += items_[size_t(k)].advance;
        return w;
    };
    for (int i = 0; i < n; ++i) {
        const Item& it = items_[size_t(i)];
        if (it.codePoint == '\n') {
            lines_.push_back({begin, i, width});
            begin = i + 1;
            width = 0;
            lastSpace = -1;
            continue;
        }
        if (style.wrapWidth > 0 && i > begin && it.codePoint != ' ' && width + it.advance > style.wrapWidth) {
            if (lastSpace >= begin) {
                lines_.push_back({begin, lastSpace, widthOf(begin, lastSpace)});
                begin = lastSpace + 1;
            } else {
                lines_.push_back({begin, i, width});
                begin = i;
            }
            width = widthOf(begin, i);
            lastSpace = -1;
        }
        if (it.codePoint == ' ') lastSpace = i;
        width += it.advance;
    }
    lines_.push_back({begin, n, width});

    float blockW = 0;
    for (const Line& l : lines_) blockW = std::max(blockW, l.width);
    const float step = lineH * style.lineSpacing;
    const float blockH = lineH + step * float(lines_.size() - 1);

    float left = x, top = y;
    switch (style.anchor) {
        case TextAnchor::UpperLeft: case TextAnchor::MiddleLeft: case TextAnchor::LowerLeft: left = x; break;
        case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter:
            left = x - blockW / 2; break;
        default: left = x - blockW; break;
    }
    switch (style.anchor) {
        case TextAnchor::UpperLeft: case TextAnchor::UpperCenter: case TextAnchor::UpperRight: top = y; break;
        case TextAnchor::MiddleLeft: case TextAnchor::MiddleCenter: case TextAnchor::MiddleRight:
            top = y + blockH / 2; break;
        default: top = y + blockH; break;
    }

    for (size_t k = 0; k < lines_.size(); ++k) {
        const Line& l = lines_[k];
        float pen = left;
        if (style.alignment == TextAlign::Center) pen += (blockW - l.width) / 2;
        else if (style.alignment == TextAlign::Right) pen += blockW - l.width;
        const int baseline = int(std::lround(top - float(k) * step - ascent));
        for (int i = l.begin; i < l.end; ++i) {
            const Item& it = items_[size_t(i)];
            if (it.glyph && it.glyph->width > 0 && it.glyph->height > 0)
                out.push_back({it.glyph, int(std::lround(pen)) + it.glyph->left, baseline + it.glyph->top - 1, it.color});
            pen += it.advance;
        }
    }
    box.left = left;
    box.bottom = top - blockH;
    box.width = blockW;
    box.height = blockH;
    box.lines = int(lines_.size());
    return box;
}

}  // namespace eng::text
