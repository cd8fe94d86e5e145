// Case mapping over ICU and the Arabic fix over FriBidi.
#include "platform/text/script.h"

#include <fribidi.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <vector>

namespace eng::text {
namespace {

// Maps the case of UTF-8 text and prepares right-to-left text for a renderer that draws from left
// to right. The case functions convert to UTF-16, apply the rules of the given language (the root
// locale when it is empty) and convert back. HasRightToLeft is a cheap test for right-to-left
// letters, and ShapeArabicForLtr joins and reorders them line by line. WrapRightToLeft breaks
// lines in reading order and shapes each one afterwards, because after reordering the first word
// stands at the right end. No state is kept between calls.
icu::Locale LocaleOf(std::string_view language) {
    if (language.empty()) return icu::Locale::getRoot();
    return icu::Locale(std::string(language).c_str());
}

// Malformed bytes become U+FFFD, so the conversion itself does not fail.
icu::UnicodeString FromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string ToUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

// The language matters: "I" becomes a dotless "ı" in Turkish and "i" under the root rules.
std::string ToLower(std::string_view text, std::string_view language) {
    icu::UnicodeString s = FromUtf8(text);
    s.toLower(LocaleOf(language));
    return ToUtf8(s);
}

// The result can be longer than the input: "ß" becomes "SS".
std::string ToUpper(std::string_view text, std::string_view language) {
    icu::UnicodeString s = FromUtf8(text);
    s.toUpper(LocaleOf(language));
    return ToUtf8(s);
}

// Lowers the whole text and then raises its first character, so "hELLO wORLD" becomes "Hello
// world". The length of that character is taken after lowering, which can change it.
std::string CapitalizeFirst(std::string_view text, std::string_view language) {
    const icu::Locale loc = LocaleOf(language);
    icu::UnicodeString s = FromUtf8(text);
    s.toLower(loc);
    if (s.isEmpty()) return {};
    // The first character is one code point (a surrogate pair counts as one).
    const int32_t firstLen = U16_LENGTH(s.char32At(0));
    icu::UnicodeString first(s, 0, firstLen);
    first.toUpper(loc);
    icu::UnicodeString rest(s, firstLen);
    return ToUtf8(first + rest);
}

// Returns the text in visual order with Arabic letters joined. Each line is handled alone, and
// lines without right-to-left letters are copied byte for byte. The result must not be passed in
// again, as it would be reordered a second time.
std::string ShapeArabicForLtr(std::string_view text) {
    std::string out;
    size_t start = 0;
    std::vector<FriBidiChar> logical, visual;
    std::string line;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        line.assign(part);
        // A code point takes at least one byte, so the byte count is enough room for the decoded
        // line.
        logical.assign(part.size() + 1, 0);
        const FriBidiStrIndex n = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, line.c_str(),
                                                             FriBidiStrIndex(line.size()), logical.data());
        bool rtl = false;
        for (FriBidiStrIndex i = 0; i < n && !rtl; ++i) rtl = FRIBIDI_IS_RTL(fribidi_get_bidi_type(logical[size_t(i)]));
        if (!rtl || n <= 0) {
            out.append(part);
        } else {
            visual.assign(size_t(n) + 1, 0);
            // The line counts as right to left even when it begins with Latin text or digits. With
            // capitals for Hebrew letters, "ABC 12" comes out as "12 CBA": the words swap sides
            // and the number keeps its digit order.
            FriBidiParType base = FRIBIDI_PAR_RTL;
            // Default flags join the letters (presentation forms and lam-alef) and reorder.
            if (!fribidi_log2vis(logical.data(), n, &base, visual.data(), nullptr, nullptr, nullptr)) {
                out.append(part);
            } else {
                // A ligature leaves a filler where its second letter was; drop it.
                std::vector<FriBidiChar> kept;
                kept.reserve(size_t(n));
                for (FriBidiStrIndex i = 0; i < n; ++i)
                    if (visual[size_t(i)] != 0xFEFF) kept.push_back(visual[size_t(i)]);
                // Four bytes is the longest UTF-8 form of a code point, and one more is for the
                // terminator FriBidi writes; the resize below cuts the rest.
                std::string utf8(kept.size() * 4 + 1, '\0');
                const FriBidiStrIndex bytes = fribidi_unicode_to_charset(
                    FRIBIDI_CHAR_SET_UTF8, kept.data(), FriBidiStrIndex(kept.size()), utf8.data());
                utf8.resize(size_t(bytes));
                out += utf8;
            }
        }
        // Leaving before the newline is added keeps the number of line breaks equal to the
        // input's, also when the text ends in one.
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

bool HasRightToLeft(std::string_view text) {
    // Decoded here without a buffer: every label asks this whenever it is laid out.
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        // Right-to-left letters start at U+0590; plain ASCII and two-byte characters
        // below it cannot be right to left.
        if (b < 0xD6) {
            // A stray continuation byte (0x80 to 0xBF) is stepped over alone.
            i += b < 0x80 ? 1 : (b >= 0xC0 && b < 0xE0 ? 2 : 1);
            continue;
        }
        int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        // A character cut off at the end of the text ends the search, which keeps the decoding
        // inside the view.
        if (i + size_t(len) > text.size()) return false;
        uint32_t cp = b & (len == 4 ? 0x07 : len == 3 ? 0x0F : 0x1F);
        // Each continuation byte adds six bits: D7 90 gives 0x17 shifted by six plus 0x10, which
        // is U+05D0.
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (uint8_t(text[i + size_t(k)]) & 0x3F);
        if (FRIBIDI_IS_RTL(fribidi_get_bidi_type(FriBidiChar(cp)))) return true;
        i += size_t(len);
    }
    return false;
}

// Returns the wrapped text already in visual order. widthOf is given the shaped form, the very
// string that is output, since joined letters differ in width from separate ones. With words of
// width 3, spaces of 1 and a limit of 7, "AAA BBB CCC" breaks after BBB, as three words need 11.
std::string WrapRightToLeft(std::string_view text, float maxWidth,
                            const std::function<float(std::string_view)>& widthOf) {
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view paragraph = text.substr(start, end - start);
        if (start > 0) out += '\n';
        // Zero, negative and NaN widths all mean no wrapping; widthOf is not called then.
        if (!(maxWidth > 0)) {
            out += ShapeArabicForLtr(paragraph);
        } else {
            // Greedy in reading order: a line takes words while its shaped form fits.
            std::string line, lineShaped;
            bool first = true;
            size_t w = 0;
            while (w <= paragraph.size()) {
                size_t sp = paragraph.find(' ', w);
                if (sp == std::string_view::npos) sp = paragraph.size();
                const std::string_view word = paragraph.substr(w, sp - w);
                w = sp + 1;
                // Runs of spaces give empty words, which are skipped, so they shrink to one space.
                if (word.empty() && sp < paragraph.size()) continue;
                // The first word of a line is taken without measuring, so a word wider than the
                // limit gets a line of its own and is not split.
                if (line.empty()) {
                    line.assign(word);
                    lineShaped = ShapeArabicForLtr(line);
                    continue;
                }
                // The whole line is shaped anew for each added word, because the word lands at the
                // left end and not after the text shaped so far.
                const std::string candidate = line + ' ' + std::string(word);
                std::string shaped = ShapeArabicForLtr(candidate);
                if (widthOf(shaped) <= maxWidth) {
                    line = candidate;
                    lineShaped = std::move(shaped);
                } else {
                    if (!first) out += '\n';
                    out += lineShaped;
                    first = false;
                    line.assign(word);
                    lineShaped = ShapeArabicForLtr(line);
                }
            }
            // The loop leaves its last line pending, and it is written here; an empty paragraph
            // adds an empty line this way.
            if (!first) out += '\n';
            out += lineShaped;
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return out;
}

}  // namespace eng::text
