// Fonts for text labels, loaded with FreeType from Debian font packages.
#pragma once

#include <memory>
#include <string>

namespace eng {

// Cjk is not a label font of its own: the layout takes the Chinese, Japanese and Korean
// characters that a label's font lacks from it.
enum class FontKind { Normal, Thai, Cyrillic, Icons, Cjk };

class Font {
public:
    virtual ~Font() = default;
    virtual const std::string& path() const = 0;
    // Loads a TrueType/OpenType file; nullptr (and an error line) when it cannot.
    static std::shared_ptr<Font> Load(const std::string& path);
    // The font of a kind (Normal: DejaVu Sans; Thai: TLWG Garuda; Cyrillic: DejaVu Sans;
    // Icons: Material Icons; Cjk: WenQuanYi Micro Hei). Never nullptr: a missing file falls
    // back to the normal font.
    static std::shared_ptr<Font> Get(FontKind kind);
};

// Material Icons code points used by the buttons.
namespace icons {
inline constexpr const char* kCamera = "\xee\x8e\xb0";        // U+E3B0 photo_camera
inline constexpr const char* kPhotoLibrary = "\xee\x90\x93";  // U+E413 photo_library
inline constexpr const char* kApps = "\xee\x97\x83";          // U+E5C3 apps
inline constexpr const char* kBack = "\xee\x97\x84";          // U+E5C4 arrow_back
inline constexpr const char* kHome = "\xee\xa2\x8a";          // U+E88A home
inline constexpr const char* kSettings = "\xee\xa2\xb8";      // U+E8B8 settings
inline constexpr const char* kShuffle = "\xee\x81\x83";       // U+E043 shuffle
inline constexpr const char* kTimer = "\xee\x90\xa5";         // U+E425 timer
inline constexpr const char* kTimerOff = "\xee\x90\xa6";      // U+E426 timer_off
inline constexpr const char* kSwitchCamera = "\xee\x90\x9e";  // U+E41E switch_camera
inline constexpr const char* kShare = "\xee\xa0\x8d";         // U+E80D share
inline constexpr const char* kNext = "\xee\x97\x8c";          // U+E5CC chevron_right
inline constexpr const char* kPrevious = "\xee\x97\x8b";      // U+E5CB chevron_left
inline constexpr const char* kChat = "\xee\x82\xb7";          // U+E0B7 chat
inline constexpr const char* kSend = "\xee\x85\xa3";          // U+E163 send
inline constexpr const char* kCloud = "\xee\x8a\xbd";         // U+E2BD cloud
inline constexpr const char* kPeople = "\xee\x9f\xbb";        // U+E7FB people
inline constexpr const char* kPublic = "\xee\xa0\x8b";        // U+E80B public
inline constexpr const char* kForum = "\xee\x82\xbf";         // U+E0BF forum
inline constexpr const char* kCrop = "\xee\x8e\xbe";          // U+E3BE crop
inline constexpr const char* kZoomIn = "\xee\xa3\xbf";        // U+E8FF zoom_in
inline constexpr const char* kZoomOut = "\xee\xa4\x80";       // U+E900 zoom_out
inline constexpr const char* kVideoCall = "\xee\x81\xb0";     // U+E070 video_call
}  // namespace icons

}  // namespace eng
