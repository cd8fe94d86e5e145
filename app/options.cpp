// Parsing of the command line; every error names the option.
#include "app/options.h"

#include "localization/spisak_tekstova.h"

#include <charconv>
#include <cstring>

namespace {
// Succeeds only when the whole string is one decimal integer that fits an int. from_chars skips no
// blanks and takes no plus sign, so "", " 5", "+5" and an overflowing number fail. "12x" fails on
// the end-pointer test although `out` already holds 12, so callers must drop the result on false.
bool ToInt(const std::string& s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

// Returns a string literal, so the caller frees nothing. The defaults named in the text are typed
// by hand and have to follow the initialisers in Options.
const char* UsageText() {
    return "Usage: velmora [options]\n"
           "  --data-dir DIR          where settings, pictures and the log live\n"
           "                          (default $XDG_DATA_HOME/velmora or ~/.local/share/velmora)\n"
           "  --screen WxH            emulated phone screen in pixels (default 1080x1920)\n"
           "  --headless              no window: fixed clock, driven by --script\n"
           "  --script FILE           headless input script (see README)\n"
           "  --frames N              frames to run after the script (headless)\n"
           "  --fps N                 frames per second of the headless clock (default 60)\n"
           "  --camera KIND           auto | synthetic | v4l2 | image:PATH (default auto)\n"
           "  --device-profile FILE   device profile (API level, packages, permissions, cameras)\n"
           "  --log-level LEVEL       info | warning | error | off for stderr (default warning; the log file keeps all;\n"
           "                          info also shows the developer record of every step)\n"
           "  --language NAME         interface language for this run: an internal name (Nemacki) or\n"
           "                          an ISO 639-1 code (de)\n"
           "  --assets DIR            generated assets folder (default: the build's)\n"
           "  --open PATH             show this picture as one handed over by another program; when\n"
           "                          Velmora already runs on the data folder, it is handed to that run\n"
           "  --demo                  run the built-in demo headless\n"
           "  --version               print the version\n"
           "  --help                  this text\n";
}

// Walks the words left to right and stops at the first error. A repeated option overwrites its
// earlier value, and --help does not end the walk, so a bad word after it still fails.
eng::Result<Options> ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next word by moving the loop's own `i`, so the loop then resumes after the
        // value. The word is taken as it is: "--script --demo" makes "--demo" the script path. At
        // the end of the line it returns false and changes nothing.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--demo") o.demo = true;
        else if (a == "--data-dir") { if (!value(o.dataDir) || o.dataDir.empty()) return eng::Fail("--data-dir needs a directory"); }
        else if (a == "--script") { if (!value(o.scriptPath)) return eng::Fail("--script needs a file"); }
        else if (a == "--device-profile") { if (!value(o.deviceProfile)) return eng::Fail("--device-profile needs a file"); }
        else if (a == "--language") {
            std::string v;
            if (!value(v)) return eng::Fail("--language needs a language name or code");
            // An empty language means "none for this run" to the rest of the program, so an
            // unknown name has to be stopped here. The typed word stays in `v` for the message.
            o.language = Spisak_Tekstova::JezikZaKod(v);
            if (o.language.empty()) return eng::Fail("--language: unknown language \"" + v + "\"");
        }
        else if (a == "--assets") { if (!value(o.assetsDir)) return eng::Fail("--assets needs a directory"); }
        else if (a == "--open") {
            // A launcher runs "velmora --open %f" with nothing in place of %f when no file
            // was chosen: --open as the last word starts the application as usual.
            if (i + 1 >= argc) continue;
            // A following word is certain here, so only an empty one (--open "") is refused.
            if (!value(o.openPath) || o.openPath.empty()) return eng::Fail("--open needs a picture file");
        }
        else if (a == "--log-level") {
            if (!value(o.logLevel)) return eng::Fail("--log-level needs info, warning, error or off");
            // main ignores the result of ParseLevel, so a misspelt level is reported only here.
            if (o.logLevel != "info" && o.logLevel != "warning" && o.logLevel != "error" && o.logLevel != "off")
                return eng::Fail("--log-level: unknown level \"" + o.logLevel + "\" (info, warning, error, off)");
        } else if (a == "--camera") {
            if (!value(o.camera)) return eng::Fail("--camera needs auto, synthetic, v4l2 or image:PATH");
            // rfind at position 0 is a prefix test, and size above 6 demands something after
            // "image:". CameraOptions later cuts those 6 characters off: "image:a.png" gives
            // "a.png".
            if (o.camera != "auto" && o.camera != "synthetic" && o.camera != "v4l2" &&
                !(o.camera.rfind("image:", 0) == 0 && o.camera.size() > 6))
                return eng::Fail("--camera: unknown kind \"" + o.camera + "\" (auto, synthetic, v4l2, image:PATH)");
        } else if (a == "--frames") {
            // A negative count is refused because -1 marks "not given", for which main picks its
            // own number of frames; 0 is a valid request.
            if (!value(v) || !ToInt(v, o.frames) || o.frames < 0) return eng::Fail("--frames needs a count");
        } else if (a == "--fps") {
            // main divides 1.0 by this value to get the clock step, so 0 must not pass; 1000 gives
            // a step of 0.001 s.
            if (!value(v) || !ToInt(v, o.fps) || o.fps < 1 || o.fps > 1000) return eng::Fail("--fps needs a number from 1 to 1000");
        } else if (a == "--screen") {
            if (!value(v)) return eng::Fail("--screen needs WxH, e.g. 1080x1920");
            const auto x = v.find('x');
            // The npos test must come first, since npos + 1 wraps to 0. "1080x1920" splits at
            // index 4 into 1080 and 1920; "1080x" and "1x2x3" fail in ToInt. The lower limit also
            // keeps zero out of the width and height ratios.
            if (x == std::string::npos || !ToInt(v.substr(0, x), o.screenWidth) || !ToInt(v.substr(x + 1), o.screenHeight) ||
                o.screenWidth < 16 || o.screenHeight < 16 || o.screenWidth > 8192 || o.screenHeight > 8192)
                return eng::Fail("--screen: \"" + v + "\" is not WxH with sides from 16 to 8192");
        } else {
            // Bare words and the joined form "--fps=30" end here too, as names are compared whole.
            return eng::Fail("unknown option \"" + a + "\" (see --help)");
        }
    }
    // Combinations are left to main, which answers help before version and turns headless on for a
    // script.
    return o;
}
