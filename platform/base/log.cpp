// Log sinks: stderr (filtered by level), an optional file, and a ring of recent lines.
#include "platform/base/log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace eng {
namespace {

// Sends a logged line under one lock to stderr if its level allows, then to the open file, the
// deque of recent lines and the observer. The public writers all end in WriteLine and differ only
// in the level and the developer flag they pass. The setters and queries take the same lock on the
// same state, so a changed setting holds from the next line on. Colour tags are rendered for
// stderr alone; the other three get the text as given.
constexpr size_t kRecentMax = 20000;

// `mu` guards the other fields and is not recursive, so code that holds it must not call a Log
// function that locks.
struct LogState {
    std::mutex mu;
    LogLevel stderrLevel = LogLevel::Warning;
    // Tested once, when the state is first used; a later redirection of stderr goes unnoticed
    // unless SetStderrColours is called.
    bool stderrColours = isatty(STDERR_FILENO) == 1;
    FILE* file = nullptr;
    std::deque<Log::Line> recent;
    Log::Observer observer = nullptr;
};

LogState& State() {
    static LogState* s = new LogState();  // never destroyed: logging works during exit
    return *s;
}

const char* Prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "I";
        case LogLevel::Warning: return "W";
        case LogLevel::Error: return "E";
        default: return "?";
    }
}

// "red", "#rgb", "#rrggbb" or "#rrggbbaa" → an ANSI foreground colour sequence.
bool AnsiColour(std::string_view name, std::string& out) {
    struct Named { const char* name; int code; };
    static constexpr Named kNamed[] = {{"black", 30}, {"red", 31}, {"green", 32}, {"yellow", 33}, {"blue", 34},
                                       {"magenta", 35}, {"cyan", 36}, {"white", 37}, {"grey", 90}, {"gray", 90},
                                       {"orange", 33}, {"lime", 92}, {"aqua", 96}, {"purple", 35}};
    for (const Named& n : kNamed)
        if (name == n.name) {
            out = "\033[" + std::to_string(n.code) + "m";
            return true;
        }
    if (name.size() < 2 || name[0] != '#') return false;
    std::string_view hex = name.substr(1);
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Checking every digit first means the arithmetic below never sees -1; the alpha digits are
    // checked too, then ignored.
    for (char c : hex)
        if (digit(c) < 0) return false;
    int rgb[3];
    if (hex.size() == 3 || hex.size() == 4) {
        // Times 17 doubles a hex digit: "#f80" gives 15*17 = 255, 8*17 = 136 and 0.
        for (int i = 0; i < 3; ++i) rgb[i] = digit(hex[size_t(i)]) * 17;
    } else if (hex.size() == 6 || hex.size() == 8) {
        for (int i = 0; i < 3; ++i) rgb[i] = digit(hex[size_t(2 * i)]) * 16 + digit(hex[size_t(2 * i + 1)]);
    } else {
        return false;
    }
    out = "\033[38;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]) + "m";
    return true;
}

void WriteLine(LogLevel level, std::string_view line, bool developer);

}  // namespace

// Scans from one '<' to the next with a stack, so closing an inner colour restores the outer one:
// in "<color=red>a<color=blue>b</color>c</color>", c is red again and a reset follows it.
std::string Log::RenderTags(std::string_view line, bool colours) {
    std::string out;
    out.reserve(line.size());
    std::vector<std::string> open;  // the colour sequences in force, innermost last
    size_t i = 0;
    while (i < line.size()) {
        const size_t lt = line.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(line.substr(i));
            break;
        }
        out.append(line.substr(i, lt - i));
        const size_t gt = line.find('>', lt);
        // A '<' without a '>' gives an empty tag, which matches no branch and is kept as text;
        // past the branches `gt` is therefore a real position.
        const std::string_view tag = gt == std::string_view::npos ? std::string_view() : line.substr(lt + 1, gt - lt - 1);
        std::string seq;
        if (tag.rfind("color=", 0) == 0 && AnsiColour(tag.substr(6), seq)) {
            if (colours) out += seq;
            // Pushed even without colours, so that the matching "/color" is recognised and removed
            // as well.
            open.push_back(seq);
        } else if (tag == "/color" && !open.empty()) {
            open.pop_back();
            if (colours) out += open.empty() ? std::string("\033[0m") : open.back();
        } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i") {
            if (colours) out += tag == "b" ? "\033[1m" : tag == "i" ? "\033[3m" : tag == "/b" ? "\033[22m" : "\033[23m";
        } else {
            // Not a tag we know: kept as written.
            out += '<';
            // Steps over the '<' alone, so in "a < <b>x" the real tag after the stray bracket is
            // still found.
            i = lt + 1;
            continue;
        }
        i = gt + 1;
    }
    // An unclosed colour would otherwise run on into the following terminal output.
    if (colours && !open.empty()) out += "\033[0m";
    return out;
}

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

// WriteLine has flushed the file and called the observer before the abort, which runs no
// destructors.
void Log::Fatal(std::string_view line) {
    Write(LogLevel::Error, line);
    std::fflush(stderr);
    std::abort();
}

void Log::Write(LogLevel level, std::string_view line) { WriteLine(level, line, false); }

void Log::Developer(LogLevel level, std::string_view line) { WriteLine(level, line, true); }

namespace {

// The lock is held to the end, so lines of different threads do not mix and every destination sees
// them in the same order.
void WriteLine(LogLevel level, std::string_view line, bool developer) {
    LogState& s = State();
    std::lock_guard lock(s.mu);
    // Colour tags become terminal colours on a terminal and are taken out on any other stderr.
    // Developer chatter is for the file unless stderr was asked for everything.
    const bool shown = developer ? s.stderrLevel == LogLevel::Info
                                 : level >= s.stderrLevel && s.stderrLevel != LogLevel::Off;
    if (shown) {
        const std::string text = Log::RenderTags(line, s.stderrColours);
        std::fprintf(stderr, "[%s] %s\n", Prefix(level), text.c_str());
    }
    if (s.file) {
        // The file keeps the text as given (tags included: it is the developer record).
        // A message of several lines gets the stamp on each, so every line of the file has one.
        const std::string_view text = line;
        const std::string stamp = Log::LocalStamp();
        // Runs at least once, so an empty message still writes a stamped line; "a\n" writes two,
        // the second with no text.
        for (size_t from = 0;;) {
            const size_t end = text.find('\n', from);
            const std::string_view part = text.substr(from, end == std::string_view::npos ? end : end - from);
            // The length is passed because a string_view need not end in a null byte.
            std::fprintf(s.file, "%s [%s] %.*s\n", stamp.c_str(), Prefix(level), int(part.size()), part.data());
            if (end == std::string_view::npos) break;
            from = end + 1;
        }
        std::fflush(s.file);
    }
    s.recent.push_back({level, std::string(line), developer});
    if (s.recent.size() > kRecentMax) s.recent.pop_front();
    if (s.observer) s.observer(level, line);
}

}  // namespace

// As observers are called under this lock, the previous one is no longer running when another
// thread's call returns.
void Log::SetObserver(Observer observer) {
    std::lock_guard lock(State().mu);
    State().observer = observer;
}

// WriteLine calls this with the log's lock held, so it must not take that lock.
std::string Log::LocalStamp() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[64];
    const size_t n = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    char zone[8];
    std::strftime(zone, sizeof(zone), "%z", &local);
    // Written over the terminator at `n`; 789123456 ns becomes ".789".
    std::snprintf(text + n, sizeof(text) - n, ".%03d%s", int(now.tv_nsec / 1000000), zone);
    return text;
}

void Log::SetStderrColours(bool on) {
    std::lock_guard lock(State().mu);
    State().stderrColours = on;
}

void Log::SetStderrLevel(LogLevel level) {
    std::lock_guard lock(State().mu);
    State().stderrLevel = level;
}

// The old file is closed first, so after a failed open no file is in use.
bool Log::OpenFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mu);
    if (s.file) { std::fclose(s.file); s.file = nullptr; }
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::CloseFile() { OpenFile(""); }

// Returns a copy, which the caller can walk without the lock while other threads log.
std::vector<Log::Line> Log::Recent() {
    std::lock_guard lock(State().mu);
    return {State().recent.begin(), State().recent.end()};
}

void Log::ClearRecent() {
    std::lock_guard lock(State().mu);
    State().recent.clear();
}

bool Log::Contains(std::string_view text) {
    std::lock_guard lock(State().mu);
    for (auto& l : State().recent)
        if (l.text == text) return true;
    return false;
}

bool Log::Contains(LogLevel level, std::string_view text) {
    std::lock_guard lock(State().mu);
    for (auto& l : State().recent)
        if (l.level == level && l.text == text) return true;
    return false;
}

// Lines already pushed out of the full deque, or cleared, are not counted.
int Log::Count(std::string_view text) {
    std::lock_guard lock(State().mu);
    int n = 0;
    for (auto& l : State().recent)
        if (l.text == text) ++n;
    return n;
}

// Names are case-sensitive; an unknown one leaves `out` untouched, so a default set beforehand
// survives.
bool Log::ParseLevel(std::string_view name, LogLevel& out) {
    if (name == "info") out = LogLevel::Info;
    else if (name == "warning" || name == "warn") out = LogLevel::Warning;
    else if (name == "error") out = LogLevel::Error;
    else if (name == "off" || name == "none") out = LogLevel::Off;
    else return false;
    return true;
}

}  // namespace eng
