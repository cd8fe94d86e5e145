/*
 * Chooses one locale value by precedence and reduces it to a lowercase language code, or to an
 * empty string when it has no usable one.
 */
#include "platform/device/desktop_language.h"

#include <cctype>
#include <cstdlib>

namespace eng {

std::string LanguageCodeOf(std::string_view lcAll, std::string_view lcMessages, std::string_view lang) {
    std::string_view v = !lcAll.empty() ? lcAll : !lcMessages.empty() ? lcMessages : lang;
    // LANGUAGE-style lists ("de:en") are not used here; a locale name is "ll[_CC][.enc][@mod]".
    const size_t end = v.find_first_of("_.@:");
    // Without a separator `end` is npos, and the whole value is kept.
    v = v.substr(0, end);
    if (v == "C" || v == "POSIX" || v.size() < 2 || v.size() > 3) return {};
    std::string code;
    for (char c : v) {
        // One non-letter rejects the whole value: "EN_us" gives "en", "e1" gives nothing.
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
        code += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
}

std::string DesktopLanguageCode() {
    const auto get = [](const char* name) -> std::string_view {
        const char* v = std::getenv(name);
        return v ? std::string_view(v) : std::string_view();
    };
    return LanguageCodeOf(get("LC_ALL"), get("LC_MESSAGES"), get("LANG"));
}

}  // namespace eng
