// The desktop's interface language, as the device side reports it: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty, reduced to its language code
// ("pt_BR.UTF-8" → "pt", "sr@latin" → "sr"). "C", "POSIX" and nothing give "".
#pragma once

#include <string>
#include <string_view>

namespace eng {

std::string DesktopLanguageCode();
// The same from given values (tests).
std::string LanguageCodeOf(std::string_view lcAll, std::string_view lcMessages, std::string_view lang);

}  // namespace eng
