// The device profile reader: "key = value" lines that say what a phone would decide
// (API level, installed packages, permission answers, network, cameras, version). Every
// mistake is reported with its line number; nothing is guessed. docs/device-profile.md
// describes the format.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/device.h"
#include "platform/files/files.h"

namespace eng {

namespace {

// Only spaces and tabs count as blank. The result is a view into the caller's text, so it must not
// outlive that text.
std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Removes a comment: '#' at the start or after blank space, outside double quotes.
// Returns false on an unterminated quote.
bool StripComment(std::string_view line, std::string_view& out) {
    // A '#' glued to the text before it stays in the value: "a#b" is kept whole, "a #b" becomes "a
    // ".
    bool inQuote = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (inQuote) {
            // The character after a backslash is skipped, so \" does not end the quoted part and a
            // '#' behind it is still text.
            if (c == '\\' && i + 1 < line.size()) ++i;
            else if (c == '"') inQuote = false;
        } else if (c == '"') {
            inQuote = true;
        } else if (c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            out = line.substr(0, i);
            return true;
        }
    }
    out = line;
    return !inQuote;
}

// A value that may be written in double quotes (with \" and \\ inside).
bool Unquote(std::string_view v, std::string& out, std::string& err) {
    out.clear();
    // An unquoted value is taken as it stands, backslashes included; a quote further in is
    // refused, so ab"c" is an error rather than two joined pieces.
    if (v.empty() || v.front() != '"') {
        if (v.find('"') != std::string_view::npos) {
            err = "stray quote in " + Quote(v);
            return false;
        }
        out = std::string(v);
        return true;
    }
    for (size_t i = 1; i < v.size(); ++i) {
        char c = v[i];
        if (c == '\\' && i + 1 < v.size()) {
            // The backslash drops out and the next character is taken literally, whatever it is:
            // \n gives the letter n, not a line break.
            out += v[++i];
        } else if (c == '"') {
            // The closing quote must be the last character, so callers trim the value first.
            if (i + 1 != v.size()) {
                err = "text after the closing quote in " + Quote(v);
                return false;
            }
            return true;
        } else {
            out += c;
        }
    }
    err = "unterminated quote in " + std::string(v);
    return false;
}

// Writes `out` only on success, so a field passed in directly keeps its earlier value after a
// failure. The whole text must be the number: "12a", "+5" and " 5" fail, and a number too big for
// int comes back as an error from from_chars.
bool ParseInt(std::string_view s, int lo, int hi, int& out) {
    if (s.empty()) return false;
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Package and permission names: letters, digits, '_' and '.', not starting with '.'.
bool ValidName(std::string_view s) {
    // A '.' at the end is refused as well as one at the start.
    if (s.empty() || s.front() == '.' || s.back() == '.') return false;
    // The cast matters: a byte above 0x7F may be a negative char, which isalnum must not be given.
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    });
}

// Splits on `sep` outside double quotes; items are trimmed.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view s, char sep) {
    // Quotes stay in the items for Unquote to remove: `a, "b,c"` gives `a` and `"b,c"`. The items
    // are views into `s`.
    std::vector<std::string_view> items;
    bool inQuote = false;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (inQuote) {
            if (c == '\\' && i + 1 < s.size()) ++i;
            else if (c == '"') inQuote = false;
        } else if (c == '"') {
            inQuote = true;
        } else if (c == sep) {
            items.push_back(Trim(s.substr(start, i - start)));
            start = i + 1;
        }
    }
    // What follows the last separator is always an item, even an empty one: "a," gives "a" and "",
    // and an empty input gives one empty item. Callers refuse such items themselves.
    items.push_back(Trim(s.substr(start)));
    return items;
}

// Fills `cam` attribute by attribute, so after a failure it may be half filled and must be
// dropped, as Parse does. Attributes that are not given leave their fields as the caller passed
// them in.
bool ParseCamera(std::string_view value, CameraSpec& cam, std::string& err) {
    bool haveName = false, haveFacing = false, haveSizes = false, haveRotation = false,
         haveSource = false;
    for (std::string_view item : SplitOutsideQuotes(value, ',')) {
        if (item.empty()) {
            err = "empty camera attribute (two commas in a row?)";
            return false;
        }
        // The first '=' splits, so a value may contain more of them. Without one, substr(0, npos)
        // is the whole item, which is how a bare flag ends up in `attr`.
        size_t eq = item.find('=');
        std::string_view attr = Trim(item.substr(0, eq));
        // The two flags are accepted only without '='; written as "tiny_frames=1" they fall
        // through to the unknown attribute error below. Repeating a flag is harmless.
        if (eq == std::string_view::npos) {
            if (attr == "tiny_frames") cam.tinyFrames = true;
            else if (attr == "fails_to_open") cam.failsToOpen = true;
            else {
                err = "unknown camera attribute " + Quote(attr) +
                      " (expected name, facing, sizes, rotation, source, tiny_frames, "
                      "fails_to_open)";
                return false;
            }
            continue;
        }
        std::string v;
        // Quotes are gone before any comparison, so facing="front" and facing=front mean the same.
        if (!Unquote(Trim(item.substr(eq + 1)), v, err)) return false;
        // Marks an attribute as seen and returns true the first time; the second time it sets
        // `err` and returns false, so the caller only has to return.
        auto once = [&](bool& seen) {
            if (seen) err = "camera attribute " + Quote(attr) + " given twice";
            bool first = !seen;
            seen = true;
            return first;
        };
        if (attr == "name") {
            if (!once(haveName)) return false;
            if (v.empty()) { err = "camera name is empty"; return false; }
            cam.name = v;
        } else if (attr == "facing") {
            if (!once(haveFacing)) return false;
            if (v == "front") cam.frontFacing = true;
            else if (v == "back") cam.frontFacing = false;
            else { err = "camera facing must be front or back, got " + Quote(v); return false; }
        } else if (attr == "sizes") {
            if (!once(haveSizes)) return false;
            // The listed sizes replace whatever the spec held before instead of being added to it.
            cam.sizes.clear();
            std::string_view rest = v;
            // Sizes are separated by blanks because the comma already separates attributes. With
            // "640x480 1280x720" the first round takes 640x480 and leaves " 1280x720"; the second
            // takes that and leaves nothing, which ends the loop.
            while (!(rest = Trim(rest)).empty()) {
                size_t sp = rest.find_first_of(" \t");
                std::string_view tok = rest.substr(0, sp);
                rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp);
                size_t x = tok.find('x');
                int w = 0, h = 0;
                // Splitting at the first 'x' refuses "640x480x2", since "480x2" is not a whole
                // number. The test for a missing 'x' must come first: npos + 1 wraps to 0 and
                // would parse the whole token as the height.
                if (x == std::string_view::npos || !ParseInt(tok.substr(0, x), 1, 16384, w) ||
                    !ParseInt(tok.substr(x + 1), 1, 16384, h)) {
                    err = "camera size " + Quote(tok) + " is not WIDTHxHEIGHT";
                    return false;
                }
                cam.sizes.emplace_back(w, h);
            }
            if (cam.sizes.empty()) { err = "camera sizes list is empty"; return false; }
        } else if (attr == "rotation") {
            if (!once(haveRotation)) return false;
            int r = 0;
            if (!ParseInt(v, 0, 270, r) || r % 90 != 0) {
                err = "camera rotation must be 0, 90, 180 or 270, got " + Quote(v);
                return false;
            }
            cam.rotation = r;
        } else if (attr == "source") {
            if (!once(haveSource)) return false;
            // The size tests demand something after the prefix ("v4l2:" has 5 characters, "image:"
            // has 6). Whether the device or picture exists is not checked here.
            bool good = v == "synthetic" ||
                        (v.rfind("v4l2:", 0) == 0 && v.size() > 5) ||
                        (v.rfind("image:", 0) == 0 && v.size() > 6);
            if (!good) {
                err = "camera source must be synthetic, v4l2:DEVICE or image:PATH, got " + Quote(v);
                return false;
            }
            cam.source = v;
        } else {
            err = "unknown camera attribute " + Quote(attr) +
                  " (expected name, facing, sizes, rotation, source, tiny_frames, fails_to_open)";
            return false;
        }
    }
    // The name is the one required attribute: Parse tells cameras apart by it.
    if (!haveName) {
        err = "camera without a name (name=\"...\")";
        return false;
    }
    return true;
}

}  // namespace

// Goes through the text line by line and stops at the first mistake. Keys that do not appear leave
// the defaults of DeviceProfile in place.
Result<DeviceProfile> DeviceProfile::Parse(const std::string& text) {
    DeviceProfile p;
    std::map<std::string, int> seenOn;  // single-valued keys and permissions → line
    std::string_view all = text;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first key.
    if (all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);

    int lineNo = 0;
    for (size_t pos = 0; pos <= all.size();) {
        ++lineNo;
        size_t nl = all.find('\n', pos);
        std::string_view raw = all.substr(pos, nl == std::string_view::npos ? all.npos : nl - pos);
        pos = nl == std::string_view::npos ? all.size() + 1 : nl + 1;
        // Files with CRLF line ends leave a '\r' here, and Trim would not remove it.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        auto fail = [&](const std::string& what) {
            return Fail("Device profile: line " + std::to_string(lineNo) + ": " + what);
        };
        std::string_view line;
        if (!StripComment(raw, line)) return fail("unterminated quote");
        line = Trim(line);
        if (line.empty()) continue;
        // Only the first '=' splits, because a camera value has its own "name=..." pairs.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            return fail("expected \"key = value\", got " + Quote(line));
        }
        std::string_view key = Trim(line.substr(0, eq));
        std::string_view value = Trim(line.substr(eq + 1));

        std::string perm;
        // "permission" has 10 characters, so key[10] must be a blank. "permissions" is thus an
        // unknown key, and a bare "permission" gets its own message at the end of the chain.
        if (key.rfind("permission", 0) == 0 && key.size() > 10 &&
            (key[10] == ' ' || key[10] == '\t')) {
            perm = std::string(Trim(key.substr(10)));
            if (!ValidName(perm)) return fail("bad permission name " + Quote(perm));
        }
        // Built from the trimmed name, so the same permission written with one blank or with three
        // counts as the same key.
        std::string once = perm.empty() ? std::string(key) : "permission " + perm;
        bool repeatable = key == "installed" || key == "camera";
        if (!repeatable) {
            // emplace leaves an existing entry alone, so it->second is still the line of the first
            // occurrence.
            auto [it, fresh] = seenOn.emplace(once, lineNo);
            if (!fresh) {
                return fail(once + " given twice (first on line " + std::to_string(it->second) +
                            ")");
            }
        }

        std::string err;
        if (!perm.empty()) {
            if (value == "grant") p.permissions[perm] = PermissionAnswer::Grant;
            else if (value == "deny") p.permissions[perm] = PermissionAnswer::Deny;
            else if (value == "deny_dont_ask_again")
                p.permissions[perm] = PermissionAnswer::DenyDontAskAgain;
            else
                return fail("permission answer must be grant, deny or deny_dont_ask_again, got " +
                            Quote(value));
        } else if (key == "api_level") {
            if (!ParseInt(value, 1, 99, p.apiLevel))
                return fail("api_level must be a whole number from 1 to 99, got " + Quote(value));
        } else if (key == "installed") {
            if (value.empty()) continue;  // "installed =" states that nothing is installed
            // Names are checked with their quotes still on, so a quoted package name is refused,
            // and so is the empty item after a trailing comma.
            for (std::string_view pkg : SplitOutsideQuotes(value, ',')) {
                if (!ValidName(pkg)) return fail("bad package name " + Quote(pkg));
                p.installedPackages.insert(std::string(pkg));
            }
        } else if (key == "network") {
            if (value == "on") p.networkAvailable = true;
            else if (value == "off") p.networkAvailable = false;
            else return fail("network must be on or off, got " + Quote(value));
        } else if (key == "network_on_after") {
            std::string v(value);
            char* end = nullptr;
            // `end` stays null for an empty value, so v.empty() has to be tested before *end is
            // read. Writing !(secs >= 0) also refuses NaN, for which every comparison is false;
            // infinity fails the upper limit.
            const double secs = v.empty() ? -1 : std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' || !(secs >= 0) || secs > 1e6)
                return fail("network_on_after must be seconds from 0 to 1000000, got " + Quote(value));
            p.networkOnAfter = secs;
        } else if (key == "first_start_questions") {
            if (value == "on") p.firstStartQuestions = true;
            else if (value == "off") p.firstStartQuestions = false;
            else return fail("first_start_questions must be on or off, got " + Quote(value));
        } else if (key == "clock") {
            int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, n = 0;
            std::string v(value);
            std::tm t{};
            // %n stores how many characters were read and does not count towards the 6. Comparing
            // it with the length refuses trailing text: "2024-05-01 10:00:00x" reads 19 of 20. The
            // tests below zero are needed because %2d accepts "-1".
            if (std::sscanf(v.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &se, &n) != 6 ||
                size_t(n) != v.size() || y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 ||
                mi > 59 || se > 59 || h < 0 || mi < 0 || se < 0)
                return fail("clock must be a local date and time \"YYYY-MM-DD HH:MM:SS\", got " + Quote(value));
            // std::tm counts years from 1900 and months from 0.
            t.tm_year = y - 1900;
            t.tm_mon = mo - 1;
            t.tm_mday = d;
            t.tm_hour = h;
            t.tm_min = mi;
            t.tm_sec = se;
            // A negative value lets mktime work out whether daylight saving time applies at that
            // moment.
            t.tm_isdst = -1;
            const std::time_t tt = std::mktime(&t);
            // mktime turns an impossible day into a real one instead of failing: 2023-02-30
            // becomes March 2, so tm_mday is 2 and no longer 30.
            if (tt == std::time_t(-1) || t.tm_mday != d)
                return fail("clock is not a date and time: " + Quote(value));
            // The text is local time, so the same line gives a different moment in another time
            // zone.
            p.clockStart = int64_t(tt);
        } else if (key == "camera") {
            CameraSpec cam;
            if (!ParseCamera(value, cam, err)) return fail(err);
            // The list is created by the first camera line, so a profile without camera lines
            // stays distinct from one that has a list.
            if (!p.cameras) p.cameras.emplace();
            // Names are compared after unquoting and with case: name="a" and name=a clash, "a" and
            // "A" do not.
            for (const CameraSpec& c : *p.cameras) {
                if (c.name == cam.name) return fail("camera " + Quote(cam.name) + " given twice");
            }
            p.cameras->push_back(std::move(cam));
        } else if (key == "version_code") {
            if (!ParseInt(value, 1, 2100000000, p.versionCode))
                return fail("version_code must be a positive whole number, got " + Quote(value));
        } else if (key == "version_name") {
            // Unquote accepts "" as a valid empty text, so emptiness needs its own test.
            if (!Unquote(value, p.versionName, err)) return fail(err);
            if (p.versionName.empty()) return fail("version_name is empty");
        } else if (key == "last_picture") {
            if (!Unquote(value, p.lastPicture, err)) return fail(err);
            if (p.lastPicture.empty()) return fail("last_picture is empty");
        } else if (key.empty()) {
            return fail("missing key before \"=\"");
        } else if (key == "permission") {
            return fail("permission needs a name: \"permission NAME = grant\"");
        } else {
            return fail("unknown key " + Quote(key));
        }
    }
    // Tested after the last line, so the order of the two keys does not matter; the message has no
    // line number because it concerns two lines.
    if (p.networkOnAfter && p.networkAvailable)
        return Fail("Device profile: network and network_on_after cannot both be given");
    return p;
}

// Passes ReadAll a limit of 1 MiB (1 << 20 bytes). The path is put before a parse error, which by
// itself names only the line.
Result<DeviceProfile> DeviceProfile::LoadFile(const std::string& path) {
    auto bytes = Files::ReadAll(path, size_t(1) << 20);
    if (!bytes) return Fail("Device profile: cannot read " + path + " (" + bytes.error() + ")");
    std::string text(bytes->begin(), bytes->end());
    auto p = Parse(text);
    if (!p) return Fail(path + ": " + p.error());
    return p;
}

}  // namespace eng
