// Label layout: rich-text parsing, line breaking and placement of glyph bitmaps.
#include "platform/text/text_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "platform/text/script.h"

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
    // A sequence cut off by the end of the text counts as malformed. Checking the length here
    // keeps the loop below from reading past the view.
    if (i + size_t(len) > s.size()) { ++i; return 0xfffd; }
    for (int k = 1; k < len; ++k) {
        const uint8_t b = byte(i + size_t(k));
        // Only the lead byte is consumed, so the byte that broke the sequence is decoded afresh:
        // C3 41 gives U+FFFD and then "A".
        if ((b & 0xc0) != 0x80) { ++i; return 0xfffd; }
        cp = (cp << 6) | (b & 0x3f);
    }
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The smallest value for each length rejects overlong forms: C0 80 would decode to 0, below
    // the 0x80 a two-byte sequence must reach. Surrogates and values past U+10FFFF are refused as
    // well.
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

// Accepts a hex value or a name, optionally within one matching pair of quotes. `out` is written
// only on success, so a false return leaves the caller's colour as it was.
bool ParseColorValue(std::string_view v, Color& out) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        if (v.size() != 7 && v.size() != 9) return false;
        float ch[4] = {1, 1, 1, 1};
        // Seven characters fill three channels and leave alpha at 1; nine fill all four. "#ff8000"
        // gives 1, 128/255 and 0.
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
            // Without a closing ">" the "<" is plain text. In "a < b <b>" the first "<" pairs with
            // the only ">", matches no tag and is drawn alone; scanning resumes right after it, so
            // the real "<b>" is still found.
            const size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view tag = text.substr(i + 1, close - i - 1);
                bool consumed = false;
                // A closing tag is consumed only while a matching one is open, so a stray "</b>"
                // or "</color>" is drawn. The two depths are independent, and bold and colour tags
                // may therefore overlap without nesting properly.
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
                        // The tag's alpha scales the label's, so fading the label fades its
                        // coloured parts too: alpha 0.5 in the tag on a base of 0.5 gives 0.25.
                        c.a *= base.a;
                        // Depth keeps counting past the 32 stored colours so that each closing tag
                        // still matches its opener. Text nested deeper is drawn in the 32nd
                        // colour, which is why the lookup below clamps the index.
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

namespace {

// Combining marks that belong with the letter before them (Latin/Vietnamese diacritics,
// Thai vowels and tone marks above and below).
bool IsCombiningMark(uint32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || cp == 0x0E31 || (cp >= 0x0E34 && cp <= 0x0E3A) ||
           (cp >= 0x0E47 && cp <= 0x0E4E) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
           (cp >= 0x20D0 && cp <= 0x20FF);
}

}  // namespace

size_t TextLayouter::RunKeyHash::operator()(const RunKey& k) const {
    size_t h = std::hash<std::u32string>()(k.text);
    h ^= std::hash<const void*>()(k.source) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= size_t(k.em) * 131 + (k.bold ? 7 : 0);
    return h;
}

// Returns the cached glyphs of characters [begin, end), shaping them on a miss. Cluster numbers in
// the result are relative to `begin`. The reference points into the cache, which a later call may
// clear, so finish with one run before asking for the next.
const std::vector<ShapedGlyph>& TextLayouter::ShapeRun(GlyphSource* source, int em, bool bold, size_t begin,
                                                       size_t end) {
    // The lookup key is a member so that its string keeps its capacity, and a cache hit needs no
    // allocation. On a miss the key is copied into the map, not moved, for the same reason.
    probe_.source = source;
    probe_.em = em;
    probe_.bold = bold;
    probe_.text.clear();
    for (size_t i = begin; i < end; ++i) probe_.text.push_back(char32_t(chars_[i].codePoint));
    if (auto it = shaped_.find(probe_); it != shaped_.end()) return it->second;
    // Animated text runs through many sizes; keep the cache bounded.
    if (shaped_.size() > 4096) shaped_.clear();
    std::vector<ShapedGlyph> glyphs;
    source->Shape(reinterpret_cast<const uint32_t*>(probe_.text.data()), probe_.text.size(), em, bold, glyphs);
    return shaped_.emplace(probe_, std::move(glyphs)).first->second;
}

void TextLayouter::FindWordBreaks() {
    std::u32string text;
    text.reserve(chars_.size());
    for (const StyledChar& c : chars_) text.push_back(char32_t(c.codePoint));
    // The same text keeps its breaks, so a label laid out repeatedly runs ICU once as long as no
    // other text that needs breaks comes between.
    if (text == breaksFor_ && breakBefore_.size() == chars_.size()) return;
    breaksFor_ = text;
    breakBefore_.assign(chars_.size(), false);
    icu::UnicodeString u;
    std::vector<int> charOf;  // UTF-16 offset → character index
    for (size_t i = 0; i < text.size(); ++i) {
        const int32_t before = u.length();
        // ICU reports breaks in UTF-16 units, and a code point above U+FFFF takes two. U+1F600
        // followed by "A" gives charOf {0, 0, 1}, so a break at offset 2 belongs to character 1.
        u.append(UChar32(text[i]));
        for (int32_t k = before; k < u.length(); ++k) charOf.push_back(int(i));
    }
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), err));
    // On failure the flags stay false, and lines break only at spaces or at the overflowing
    // character.
    if (U_FAILURE(err) || !it) return;
    it->setText(u);
    // ICU also reports the end of the text as a break; the range check drops it because no
    // character follows.
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
        if (b > 0 && b < int32_t(charOf.size())) breakBefore_[size_t(charOf[size_t(b)])] = true;
}

// Characters get a font, runs of them become shaped items, items are grouped into lines, and lines
// are placed from the anchor. The working buffers are members that a nested call overwrites, so
// the right-to-left branch makes its nested calls before any of them is filled.
TextBox TextLayouter::Layout(Font* font, std::string_view text, const LayoutStyle& style, float x, float y,
                             std::vector<PlacedGlyph>& out) {
    TextBox box;
    if (!chain_[0]) {
        chain_[0] = Font::Get(FontKind::Normal);
        chain_[1] = Font::Get(FontKind::Cjk);
        chain_[2] = Font::Get(FontKind::Thai);
    }
    GlyphSource* glyphs = GlyphsOf(font);
    if (!glyphs) glyphs = GlyphsOf(chain_[0].get());
    // The negated comparison also turns away a NaN line height. The returned box is then all zeros
    // and `out` is untouched.
    if (!glyphs || !(style.lineHeight > 0) || text.empty()) return box;

    if (!inVisualOrder_ && HasRightToLeft(text)) {
        // Lines are chosen in reading order and each is then put in visual order; the
        // visual lines are laid out as they are, without further wrapping.
        LayoutStyle visualStyle = style;
        visualStyle.wrapWidth = 0;
        // Visual text still holds right-to-left letters, so without this flag the nested calls
        // would enter this branch again without end. They also leave visual_ and visualKey_ alone,
        // which keeps the key and iterator below valid.
        inVisualOrder_ = true;
        // The key is built in a kept buffer: laying out the same text again allocates nothing.
        char head[96];
        // The key holds what the choice of lines depends on. Colour, anchor, alignment and line
        // spacing are left out because they do not change how wide a line is.
        std::snprintf(head, sizeof head, "%p %.3f %.3f %d ", static_cast<const void*>(glyphs),
                      double(style.lineHeight), double(style.wrapWidth), style.richText ? 1 : 0);
        visualKey_.assign(head);
        visualKey_.append(text);
        auto it = visual_.find(visualKey_);
        if (it == visual_.end()) {
            if (visual_.size() > 256) visual_.clear();
            std::vector<PlacedGlyph> scratch;
            const auto widthOf = [&](std::string_view line) {
                scratch.clear();
                return Layout(font, line, visualStyle, 0, 0, scratch).width;
            };
            it = visual_.emplace(visualKey_, WrapRightToLeft(text, style.wrapWidth, widthOf)).first;
        }
        box = Layout(font, it->second, visualStyle, x, y, out);
        inVisualOrder_ = false;
        return box;
    }

    const FaceMetrics m = glyphs->Metrics();
    const float lineH = style.lineHeight;
    // With ascender 0.9, descender 0.3 and a 20 pixel line, the em is 20 / 1.2, rounded to 17, and
    // the ascent is 15. The ascent comes from the unrounded ratio, so it always fits the requested
    // line height.
    const int em = std::max(1, int(std::lround(lineH / (m.ascender + m.descender))));
    const float ascent = lineH * m.ascender / (m.ascender + m.descender);

    ParseRichText(text, style.richText, style.color, chars_);
    for (StyledChar& c : chars_)
        if (c.codePoint == '\t') c.codePoint = ' ';
    // The font of every character: the first of the chain that has it.
    sources_.assign(chars_.size(), glyphs);
    for (size_t i = 0; i < chars_.size(); ++i) {
        const uint32_t cp = chars_[i].codePoint;
        // Spaces and control characters stay with the label's font and are never counted as
        // missing.
        if (cp <= ' ' || cp == '\r' || glyphs->HasGlyph(cp)) continue;
        // A mark must share a run with its letter for the shaper to position it, so the previous
        // character's font, already settled, is tried before the chain.
        if (IsCombiningMark(cp) && i > 0 && sources_[i - 1]->HasGlyph(cp)) {
            sources_[i] = sources_[i - 1];
            continue;
        }
        bool found = false;
        for (const FontPtr& f : chain_) {
            GlyphSource* s = GlyphsOf(f.get());
            if (s && s != glyphs && s->HasGlyph(cp)) {
                sources_[i] = s;
                found = true;
                break;
            }
        }
        // Zero-width spaces, joiners and the byte order mark have nothing to show, so their
        // absence from the fonts is not reported.
        if (!found && cp != 0x200B && cp != 0x200C && cp != 0x200D && cp != 0xFEFF) ++box.missing;
    }

    // Runs of one font and weight, never across a line end, each shaped as a whole.
    items_.clear();
    const size_t count = chars_.size();
    size_t i = 0;
    while (i < count) {
        const uint32_t cp = chars_[i].codePoint;
        // A carriage return yields no item, so "\r\n" ends a line just once.
        if (cp == '\r') { ++i; continue; }
        if (cp == '\n') {
            // The newline becomes an item without glyph or advance, so the line loop below can
            // find it among the shaped glyphs.
            items_.push_back({nullptr, chars_[i].color, 0, 0, 0, '\n', int(i)});
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < count && chars_[j].codePoint != '\n' && chars_[j].codePoint != '\r' &&
               sources_[j] == sources_[i] && chars_[j].bold == chars_[i].bold)
            ++j;
        GlyphSource* source = sources_[i];
        const bool bold = chars_[i].bold;
        const std::vector<ShapedGlyph>& run = ShapeRun(source, em, bold, i, j);
        uint32_t lastCluster = ~0u;
        for (const ShapedGlyph& g : run) {
            // Clusters count from the start of the run: cluster 2 in a run starting at character
            // 10 is character 12. The clamp keeps the index inside the run.
            const size_t c = i + std::min<size_t>(g.cluster, j - i - 1);
            const bool first = g.cluster != lastCluster;
            lastCluster = g.cluster;
            // Only the first glyph of a cluster carries the code point. The zero on the others
            // stops the line loop from breaking between a letter and its marks.
            Item it{source->GetGlyphByIndex(g.glyphIndex, em, bold), chars_[c].color, g.advance, g.xOffset,
                    g.yOffset, first ? chars_[c].codePoint : 0, int(c)};
            items_.push_back(it);
        }
        i = j;
    }

    // Lines: a newline ends one; past the wrap width the line breaks at its last space
    // (which is dropped), or before the character that overflows when it has none.
    // Scripts written without spaces also break between words or characters.
    lines_.clear();
    bool noSpaces = false;
    if (style.wrapWidth > 0)
        for (const StyledChar& c : chars_)
            if ((c.codePoint >= 0x0E00 && c.codePoint <= 0x0EFF) || (c.codePoint >= 0x1100 && c.codePoint <= 0x11FF) ||
                c.codePoint >= 0x2E80) {
                noSpaces = true;
                break;
            }
    if (noSpaces) FindWordBreaks();
    const int n = int(items_.size());
    // Lines are half-open ranges of items. lastSpace and lastBreak are item indices too, with -1
    // meaning none on the current line.
    int begin = 0, lastSpace = -1, lastBreak = -1;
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
            lastBreak = -1;
            continue;
        }
        // A space never starts a wrap, so trailing spaces may hang past the width. Requiring i >
        // begin gives an oversized glyph its own line instead of an empty line before it.
        if (style.wrapWidth > 0 && i > begin && it.codePoint != ' ' && it.codePoint != 0 && width + it.advance > style.wrapWidth) {
            // The later candidate wins. With advances of 10 and a wrap width of 35, "ab cd"
            // overflows at "c" (30 + 10): the line becomes "ab", 20 wide, and the next starts at
            // "c".
            if (lastBreak > begin && lastBreak > lastSpace) {
                lines_.push_back({begin, lastBreak, widthOf(begin, lastBreak)});
                begin = lastBreak;
            } else if (lastSpace >= begin) {
                lines_.push_back({begin, lastSpace, widthOf(begin, lastSpace)});
                begin = lastSpace + 1;
            } else {
                lines_.push_back({begin, i, width});
                begin = i;
            }
            // Items between the break and the current one move to the new line, so its width is
            // measured again from there.
            width = widthOf(begin, i);
            lastSpace = -1;
            lastBreak = -1;
        }
        // A break right after a space is not recorded, because breaking at the space itself also
        // drops it.
        if (it.codePoint == ' ') lastSpace = i;
        else if (noSpaces && it.codePoint != 0 && i > begin && size_t(it.charIndex) < breakBefore_.size() &&
                 breakBefore_[size_t(it.charIndex)] && it.charIndex > 0 &&
                 chars_[size_t(it.charIndex) - 1].codePoint != ' ')
            lastBreak = i;
        width += it.advance;
    }
    // The last line is always added, even when empty, so lines_.size() - 1 below cannot wrap
    // around. Text ending in a newline therefore counts one more, empty line.
    lines_.push_back({begin, n, width});

    float blockW = 0;
    for (const Line& l : lines_) blockW = std::max(blockW, l.width);
    const float step = lineH * style.lineSpacing;
    // The first line takes the full height and later ones add a step: three 20 pixel lines at
    // spacing 1.5 make 20 + 2 × 30 = 80.
    const float blockH = lineH + step * float(lines_.size() - 1);

    float left = x, top = y;
    switch (style.anchor) {
        case TextAnchor::UpperLeft: case TextAnchor::MiddleLeft: case TextAnchor::LowerLeft: left = x; break;
        case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter:
            left = x - blockW / 2; break;
        default: left = x - blockW; break;
    }
    // y grows upwards and `top` is the block's upper edge: a block 80 high, anchored in the middle
    // at y = 100, spans 60 to 140.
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
            // Items without a bitmap, such as spaces, place nothing but still move the pen. The
            // pen stays fractional and is rounded per glyph, so rounding errors do not add up
            // along a line. With baseline 50 and top 10, the uppermost row is 59.
            if (it.glyph && it.glyph->width > 0 && it.glyph->height > 0)
                out.push_back({it.glyph, int(std::lround(pen + it.dx)) + it.glyph->left,
                               baseline + int(std::lround(it.dy)) + it.glyph->top - 1, it.color});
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
