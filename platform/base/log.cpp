// Log sinks: stderr (filtered by level), an optional file, and a ring of recent lines.
#include "platform/base/log.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace eng {
namespace {

constexpr size_t kRecentMax = 20000;

struct LogState {
    std::mutex mu;
    LogLevel stderrLevel = LogLevel::Info;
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

}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Fatal(std::string_view line) {
    Write(LogLevel::Error, line);
    std::fflush(stderr);
    std::abort();
}

void Log::Write(LogLevel level, std::string_view line) {
    LogState& s = State();
    std::lock_guard lock(s.mu);
    if (level >= s.stderrLevel && s.stderrLevel != LogLevel::Off)
        std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), int(line.size()), line.data());
    if (s.file) {
        std::fprintf(s.file, "[%s] %.*s\n", Prefix(level), int(line.size()), line.data());
        std::fflush(s.file);
    }
    s.recent.push_back({level, std::string(line)});
    if (s.recent.size() > kRecentMax) s.recent.pop_front();
    if (s.observer) s.observer(level, line);
}

void Log::SetObserver(Observer observer) {
    std::lock_guard lock(State().mu);
    State().observer = observer;
}

void Log::SetStderrLevel(LogLevel level) {
    std::lock_guard lock(State().mu);
    State().stderrLevel = level;
}

bool Log::OpenFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mu);
    if (s.file) { std::fclose(s.file); s.file = nullptr; }
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::CloseFile() { OpenFile(""); }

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

int Log::Count(std::string_view text) {
    std::lock_guard lock(State().mu);
    int n = 0;
    for (auto& l : State().recent)
        if (l.text == text) ++n;
    return n;
}

bool Log::ParseLevel(std::string_view name, LogLevel& out) {
    if (name == "info") out = LogLevel::Info;
    else if (name == "warning" || name == "warn") out = LogLevel::Warning;
    else if (name == "error") out = LogLevel::Error;
    else if (name == "off" || name == "none") out = LogLevel::Off;
    else return false;
    return true;
}

}  // namespace eng
