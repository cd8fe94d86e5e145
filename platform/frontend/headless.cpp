// The headless runner: executes script commands against the engine, frame by frame.
#include "platform/frontend/headless.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/base/log.h"
#include "platform/device/callbacks.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/time.h"
#include "platform/files/files.h"

namespace eng {
namespace {

// The number must fill the whole string: "12px" parses up to the "p", leaves r.ptr short of the
// end and is refused. from_chars also reads "inf" and "nan", so isfinite keeps those out of
// coordinates and times.
bool ParseFloat(const std::string& s, float& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// "1.5" stops at the dot and fails. When no number can be read, or it does not fit an int, `out`
// keeps its old value, which lets callers set a default first.
bool ParseInt(const std::string& s, int& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// Fingers a script may name: as many as the input keeps apart.
constexpr int kScriptFingers = 10;
// An error quotes at most this much of its line.
constexpr size_t kQuotedChars = 200;

// A cut may land inside a character: if a two-byte one fills bytes 199 and 200, `cut` starts at
// 200, sees a continuation byte and steps back to 199, so the character is left out whole.
std::string LineError(const ScriptCommand& c, const std::string& what) {
    size_t cut = std::min(c.text.size(), kQuotedChars);
    // Never in the middle of a UTF-8 character.
    while (cut > 0 && cut < c.text.size() && (static_cast<unsigned char>(c.text[cut]) & 0xC0) == 0x80) --cut;
    const std::string quoted = cut < c.text.size() ? c.text.substr(0, cut) + "…" : c.text;
    return "script line " + std::to_string(c.line) + ": " + what + " (\"" + quoted + "\")";
}

// Checks one command's arguments.
std::string Check(const ScriptCommand& c) {
    // An empty result means the command is well formed. Runner::Execute indexes the arguments and
    // ignores most parse results on the strength of this, so a rule loosened here needs a matching
    // check there.
    const auto& a = c.args;
    const size_t n = a.size();
    float f;
    int i;
    // A lone "@" is no target, so the name that Target cuts out after the "@" has at least one
    // character.
    auto isTarget = [](const std::string& s) { return s.size() > 1 && s[0] == '@'; };
    auto point = [&](size_t at) { return at + 1 < n && ParseFloat(a[at], f) && ParseFloat(a[at + 1], f); };
    // Where a command's optional finger number stands; a number there must name one of
    // the fingers the input keeps.
    size_t fingerAt = n;
    // "@NAME" takes one word and "X Y" two, so the finger of a press is argument 1 or 2. Verbs
    // without a finger leave fingerAt at n, which skips the range test below.
    if (c.verb == "press") fingerAt = n > 0 && isTarget(a[0]) ? 1 : 2;
    else if (c.verb == "move") fingerAt = 2;
    else if (c.verb == "release") fingerAt = 0;
    else if (c.verb == "drag") fingerAt = 5;
    // "press 10 20 12" fails here because 12 is above 9. A word that is no integer passes on to
    // the verb's own test, which answers with the usage text.
    if (fingerAt < n && ParseInt(a[fingerAt], i) && (i < 0 || i >= kScriptFingers))
        return "finger " + a[fingerAt] + " is out of range (0 to " + std::to_string(kScriptFingers - 1) + ")";
    if (c.verb == "tap") {
        if (n == 1 && isTarget(a[0])) return "";
        if (n == 2 && point(0)) return "";
        return "tap takes X Y or @NAME";
    }
    if (c.verb == "press") {
        if ((n == 1 || n == 2) && isTarget(a[0]) && (n == 1 || ParseInt(a[1], i))) return "";
        if ((n == 2 || n == 3) && point(0) && (n == 2 || ParseInt(a[2], i))) return "";
        return "press takes X Y [FINGER] or @NAME [FINGER]";
    }
    if (c.verb == "move") {
        if ((n == 2 || n == 3) && point(0) && (n == 2 || ParseInt(a[2], i))) return "";
        return "move takes X Y [FINGER]";
    }
    if (c.verb == "release") {
        if (n == 0 || (n == 1 && ParseInt(a[0], i))) return "";
        return "release takes [FINGER]";
    }
    if (c.verb == "drag") {
        // The order matters: `i` is shared, so FRAMES is compared with 1 before the optional
        // finger overwrites it. At least one frame is required because Execute divides by this
        // count.
        if ((n == 5 || n == 6) && point(0) && point(2) && ParseInt(a[4], i) && i >= 1 && (n == 5 || ParseInt(a[5], i)))
            return "";
        return "drag takes X1 Y1 X2 Y2 FRAMES [FINGER]";
    }
    if (c.verb == "key" || c.verb == "keydown" || c.verb == "keyup") {
        Key k;
        if (n == 1 && ParseKeyName(a[0], k)) return "";
        return c.verb + " takes a key name (escape, back, space, a-z, enter, left, right, up, down)";
    }
    if (c.verb == "wait") {
        // At the fallback step of 1/60 second the upper limit comes to 5,184,000 frames, which
        // fits the int that Frames takes.
        if (n == 1 && ParseFloat(a[0], f) && f >= 0 && f <= 86400) return "";
        return "wait takes SECONDS (0 to 86400)";
    }
    if (c.verb == "frames") {
        if (n == 1 && ParseInt(a[0], i) && i >= 0 && i <= 10000000) return "";
        return "frames takes a count";
    }
    if (c.verb == "pause" || c.verb == "resume" || c.verb == "quit") {
        if (n == 0) return "";
        return c.verb + " takes no argument";
    }
    if (c.verb == "pick") {
        if (n == 1) return "";
        return "pick takes PATH or cancel";
    }
    if (c.verb == "callback") {
        if (n >= 1) return "";
        return "callback takes NAME [ARGUMENT]";
    }
    if (c.verb == "screenshot") {
        if (n == 1 || (n == 2 && ParseInt(a[1], i) && i >= 1 && i <= 4)) return "";
        return "screenshot takes PATH [SCALE 1-4]";
    }
    return "unknown command \"" + c.verb + "\"";
}

// Plays checked commands one after another on an engine it does not own, so the engine must
// outlive it. Commands work by feeding input or changing engine state and then running frames, in
// which the application reacts.
class Runner {
public:
    Runner(Engine& e, const HeadlessOptions& o) : engine_(e), options_(o) {}

    int Run(const std::vector<ScriptCommand>& script) {
        for (const ScriptCommand& c : script) {
            // The application may have asked to quit during the previous command's frames; the
            // remaining commands are then dropped and the run still counts as a success.
            if (engine_.quitRequested()) break;
            std::string err = Execute(c);
            if (!err.empty()) {
                // A lenient run reports the failed step and goes on with the next command.
                // Otherwise the first failure ends the run with status 2, without the extra
                // frames.
                if (options_.lenient) {
                    std::fprintf(stderr, "velmora: demo step skipped: %s\n", err.c_str());
                    continue;
                }
                std::fprintf(stderr, "velmora: %s\n", LineError(c, err).c_str());
                return 2;
            }
            if (quit_) break;
        }
        if (!quit_) Frames(options_.extraFrames);
        return 0;
    }

private:
    void Frames(int n) {
        // The quit request is tested before each frame, so a long wait ends as soon as the
        // application asks to stop.
        for (int k = 0; k < n && !engine_.quitRequested(); ++k) engine_.Frame();
    }

    // Script points are top-left based; the engine's are bottom-left.
    Vec2 ToScreen(float x, float y) const { return {x, float(engine_.screenHeight()) - y}; }

    // Finds the one object a script means and gives its position in engine screen coordinates.
    // `out` is written only on success; otherwise the returned text says why there is no position.
    std::string Target(const std::string& spec, Vec2& out) {
        std::string want = spec.substr(1);
        std::string parentName;
        // The split is at the last slash: "A/B/C" looks for objects named C and keeps "A/B" to
        // compare with their paths.
        if (auto slash = want.rfind('/'); slash != std::string::npos) {
            parentName = want.substr(0, slash);
            want = want.substr(slash + 1);
        }
        std::vector<GameObject*> found;
        for (GameObject* o : engine_.scene().FindAllByName(want)) {
            if (o->pendingDestroy() || !o->activeInHierarchy()) continue;
            auto* col = o->GetComponent<BoxCollider>();
            if (!col || !col->enabled()) continue;
            if (!parentName.empty()) {
                // The path must end in PARENT/NAME at a whole name. For "@Menu/Play" the tail has
                // 9 characters: "Root/Menu/Play" matches with a slash before the tail, while
                // "Root/SubMenu/Play" has a "b" there and is passed over.
                const std::string path = o->Path();
                const std::string tail = parentName + "/" + want;
                if (path.size() < tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0 ||
                    (path.size() > tail.size() && path[path.size() - tail.size() - 1] != '/'))
                    continue;
            }
            found.push_back(o);
        }
        if (found.empty()) return "no active object with a collider named " + spec.substr(1);
        // Several matches are an error rather than a silent first choice. The full paths are
        // listed so that the script can name a parent to tell them apart.
        if (found.size() > 1) {
            std::string names;
            for (GameObject* o : found) names += (names.empty() ? "" : ", ") + o->Path();
            return spec.substr(1) + " matches several objects: " + names;
        }
        Camera* cam = Camera::Main();
        if (!cam) return "no main camera to aim with";
        auto* col = found[0]->GetComponent<BoxCollider>();
        // The collider's centre is local to its object, so it goes through the object's transform
        // before the camera projects it. The result is used as it is, without the vertical flip
        // that Point gives to script coordinates.
        const Vec3 s = cam->WorldToScreenPoint(found[0]->TransformPoint(col->center));
        out = {s.x, s.y};
        return "";
    }

    // Turns either form of a position into engine coordinates. Only the "@NAME" form can fail
    // here, since Check has already parsed the numbers.
    std::string Point(const std::vector<std::string>& a, size_t at, Vec2& out) {
        if (a[at][0] == '@') return Target(a[at], out);
        float x = 0, y = 0;
        ParseFloat(a[at], x);
        ParseFloat(a[at + 1], y);
        out = ToScreen(x, y);
        return "";
    }

    // A missing finger number means finger 0, the same finger that tap uses.
    static int FingerArg(const std::vector<std::string>& a, size_t at) {
        int f = 0;
        if (at < a.size()) ParseInt(a[at], f);
        return f;
    }

    // The argument of "callback NAME ARGUMENT": the rest of the line after the name, as
    // written (a path may contain spaces).
    static std::string CallbackArgument(const ScriptCommand& c) {
        // The search for the name starts after the verb, so a name such as "call" is not found
        // inside "callback" itself. "callback Foo  a  b " yields "a  b": the inner blanks stay and
        // the outer ones go.
        const std::string& t = c.text;
        size_t at = t.find(c.verb);
        at = t.find(c.args[0], at + c.verb.size()) + c.args[0].size();
        at = t.find_first_not_of(" \t", at);
        if (at == std::string::npos) return "";
        size_t end = t.find_last_not_of(" \t");
        return t.substr(at, end + 1 - at);
    }

    // A backgrounded application gets no input: a touch or key of the script then is
    // dropped (and said so), not saved up for the return.
    bool InBackground(const ScriptCommand& c) {
        static const char* const kInput[] = {"tap", "press", "move", "release", "drag", "key", "keydown", "keyup"};
        if (!engine_.paused()) return false;
        for (const char* v : kInput) {
            if (c.verb == v) {
                Log::Warning("Headless: \"" + c.text + "\" dropped: the application is in the background");
                return true;
            }
        }
        return false;
    }

    // Carries out one command and returns "" or the reason it failed; Run adds the line number and
    // text. Arguments are not checked again, so the command must have passed Check.
    std::string Execute(const ScriptCommand& c) {
        const auto& a = c.args;
        Vec2 p;
        // Dropped input still takes one engine turn and counts as done, so it does not fail the
        // script.
        if (InBackground(c)) {
            Frames(1);
            return "";
        }
        if (c.verb == "tap") {
            if (auto e = Point(a, 0, p); !e.empty()) return e;
            // Press and release are fed with a frame between them, so the engine gets a frame in
            // which the finger is down.
            Input::FeedPress(0, p);
            Frames(1);
            Input::FeedRelease(0);
            Frames(1);
        } else if (c.verb == "press") {
            if (auto e = Point(a, 0, p); !e.empty()) return e;
            Input::FeedPress(FingerArg(a, a[0][0] == '@' ? 1 : 2), p);
            Frames(1);
        } else if (c.verb == "move") {
            // The result can be ignored because Check lets move and drag have numbers only, and
            // Point cannot fail on those.
            Point(a, 0, p);
            Input::FeedMove(FingerArg(a, 2), p);
            Frames(1);
        } else if (c.verb == "release") {
            Input::FeedRelease(FingerArg(a, 0));
            Frames(1);
        } else if (c.verb == "drag") {
            Vec2 from, to;
            Point(a, 0, from);
            Point(a, 2, to);
            int n = 1;
            ParseInt(a[4], n);
            const int finger = FingerArg(a, 5);
            Input::FeedPress(finger, from);
            Frames(1);
            for (int k = 1; k <= n; ++k) {
                // Counting from 1 skips the start, which the press has covered, and makes t
                // exactly 1 at the last step. With FRAMES 4, t is 0.25, 0.5, 0.75 and 1; press and
                // release add a frame each, six in all.
                const float t = float(k) / float(n);
                Input::FeedMove(finger, from + (to - from) * t);
                Frames(1);
            }
            Input::FeedRelease(finger);
            Frames(1);
        } else if (c.verb == "key" || c.verb == "keydown" || c.verb == "keyup") {
            Key k;
            ParseKeyName(a[0], k);
            // "key" passes through both blocks, "keydown" only through this one and "keyup" only
            // through the next.
            if (c.verb != "keyup") {
                Input::FeedKey(k, true);
                Frames(1);
            }
            if (c.verb != "keydown") {
                Input::FeedKey(k, false);
                Frames(1);
            }
        } else if (c.verb == "wait") {
            float s = 0;
            ParseFloat(a[0], s);
            const double step = engine_.config().fixedStep > 0 ? engine_.config().fixedStep : 1.0 / 60.0;
            // A started step counts as a whole one: at 1/60 second, "wait 0.5" runs 30 frames and
            // "wait 0.51" (30.6 steps) runs 31. "wait 0" runs none.
            Frames(int(std::ceil(s / step - 1e-9)));
        } else if (c.verb == "frames") {
            int n = 0;
            ParseInt(a[0], n);
            Frames(n);
        } else if (c.verb == "pause") {
            engine_.SetPaused(true);
            Frames(1);
        } else if (c.verb == "resume") {
            engine_.SetPaused(false);
            Frames(1);
        } else if (c.verb == "pick") {
            if (!PickerOpen()) return "no image picker is open";
            std::string path;
            // "cancel" leaves the path empty, and that is the answer sent. A file of that very
            // name can still be picked as "./cancel".
            if (a[0] != "cancel") {
                std::error_code ec;
                // The picker is answered with an absolute path; if none can be formed, the path
                // goes out as the script wrote it.
                path = std::filesystem::absolute(a[0], ec).string();
                if (ec) path = a[0];
            }
            AnswerPendingPicker(path);
            Frames(1);
        } else if (c.verb == "callback") {
            if (!HasDeviceCallbackReceiver()) return "nothing receives device callbacks";
            if (!DeliverDeviceCallback(a[0], CallbackArgument(c))) return "callback " + a[0] + " was not accepted";
            Frames(1);
        } else if (c.verb == "screenshot") {
            if (engine_.paused()) return "no screenshot while the application is in the background";
            int scale = 1;
            if (a.size() > 1) ParseInt(a[1], scale);
            if (!engine_.renderer()) return "screenshots need rendering, which is off";
            // The capture is requested first and the frame run after it, so the file is looked for
            // only once that frame is over.
            engine_.CaptureScreenshot(a[0], scale, PngLevel::Fast);
            Frames(1);
            if (!Files::FileExists(a[0])) return "screenshot " + a[0] + " was not written";
            Log::Info("Headless: screenshot " + a[0]);
        } else if (c.verb == "quit") {
            // No frame runs for this command. The flag ends Run's loop and also skips the extra
            // frames, without asking the engine itself to quit.
            quit_ = true;
        }
        return "";
    }

    Engine& engine_;
    HeadlessOptions options_;
    bool quit_ = false;
};

}  // namespace

namespace {

// The words of a line after its command. Blanks separate words; a word that starts with
// '#' starts a comment ('#' inside a word, as in a file name, is part of it). With
// `quotes`, a word that starts with '"' runs to the closing '"', blanks and '#' included,
// with \" and \\ standing for " and \ (any other backslash is kept), so a path with
// blanks can be written. The error names what is wrong ("" when nothing is).
std::string SplitWords(const std::string& line, size_t from, bool quotes, std::vector<std::string>& words) {
    auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
    size_t i = from;
    for (;;) {
        while (i < line.size() && blank(line[i])) ++i;
        // '#' is tested only where a word begins, which is why "a#b" stays one word.
        if (i >= line.size() || line[i] == '#') return "";
        std::string w;
        if (quotes && line[i] == '"') {
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                const char ch = line[i];
                if (ch == '"') {
                    closed = true;
                    // Steps past the closing quote, so that the test after the loop sees the
                    // character behind it: "a"b is refused, while "a" followed by a blank or the
                    // line's end is accepted.
                    ++i;
                    break;
                }
                // Skips the backslash so that the next line appends the escaped character; a quote
                // taken this way does not close the argument.
                if (ch == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
                w += line[i];
            }
            if (!closed) return "a quoted argument is not closed";
            if (i < line.size() && !blank(line[i])) return "a closing quote must end its argument";
        } else {
            while (i < line.size() && !blank(line[i])) w += line[i++];
        }
        // An empty pair of quotes also arrives here and counts as an argument, an empty one.
        words.push_back(std::move(w));
    }
}

}  // namespace

// The whole script is checked before any of it runs, and the first bad line rejects it all, so a
// typing error near the end shows up at once.
Result<std::vector<ScriptCommand>> ParseScript(const std::string& text) {
    std::vector<ScriptCommand> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in an error matches the line in a
        // text editor.
        ++number;
        // getline leaves the carriage return of a Windows line ending in place; it would otherwise
        // become part of the last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ScriptCommand c;
        c.line = number;
        c.text = line;
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // With no blank after the verb the search gives npos, which min turns into the line's
        // length.
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        c.verb = line.substr(start, end - start);
        // A callback's argument is the rest of the line as written, quotes and all.
        if (std::string err = SplitWords(line, end, c.verb != "callback", c.args); !err.empty())
            return Fail(LineError(c, err));
        if (std::string err = Check(c); !err.empty()) return Fail(LineError(c, err));
        out.push_back(std::move(c));
    }
    return out;
}

Result<std::vector<ScriptCommand>> LoadScript(const std::string& path) {
    // Asks for at most 16 MiB (16,777,216 bytes), well below ReadAll's default limit.
    auto bytes = Files::ReadAll(path, 16 << 20);
    if (!bytes) return Fail("cannot read script " + path + ": " + bytes.error());
    return ParseScript(std::string(bytes->begin(), bytes->end()));
}

// The commands should come from ParseScript or LoadScript, because the runner relies on their
// checks. Each call starts with a fresh runner, so a "quit" in one script does not carry over to
// the next.
int RunHeadless(Engine& engine, const std::vector<ScriptCommand>& script, const HeadlessOptions& options) {
    Runner r(engine, options);
    return r.Run(script);
}

}  // namespace eng
