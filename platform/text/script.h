// Script services for labels: case mapping with a language's own rules (ICU) and the
// Arabic fix for a left-to-right renderer (GNU FriBidi). Text is UTF-8 throughout;
// malformed bytes become U+FFFD.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace eng::text {

// Lower/upper case of the whole text by the rules of a language ("tr", "de", "el", …;
// "" = culture-invariant rules). Full mappings: "ß" → "SS", Turkish "i" → "İ".
std::string ToLower(std::string_view text, std::string_view language);
std::string ToUpper(std::string_view text, std::string_view language);
// The text lower-cased with the language's rules, then its first character upper-cased
// by the same rules; the rest unchanged. Empty text stays empty.
std::string CapitalizeFirst(std::string_view text, std::string_view language);

// Arabic letters joined into their contextual presentation forms (lam-alef as one
// ligature) and every line put in visual order, so a renderer that only draws left to
// right shows it right. Lines ("\n") are handled one by one; text without right-to-left
// letters comes back unchanged.
std::string ShapeArabicForLtr(std::string_view text);

// Whether the text has a right-to-left letter (Arabic, Hebrew).
bool HasRightToLeft(std::string_view text);

// Right-to-left text broken into lines in reading order, then every line joined and put
// in visual order on its own (ShapeArabicForLtr), so the words read first stay on the
// top line. A line ends at "\n" and at the last space that keeps it within `maxWidth`
// (0: no limit) as `widthOf` measures a line in visual order; a word wider than that
// stands alone on its line. The lines come back joined by "\n".
std::string WrapRightToLeft(std::string_view text, float maxWidth,
                            const std::function<float(std::string_view)>& widthOf);

}  // namespace eng::text
