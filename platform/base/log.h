// Logging: info, warning and error lines to stderr and to a log file.
//
// Two kinds of line. Problems a user running the program should hear about (a camera
// that cannot open, a folder that cannot be written, a bad option) go through Info,
// Warning and Error and reach stderr from the stderr level up. Developer chatter, the
// record of steps the components write as they go (many at the error level, some with
// colour tags), goes through Developer: it keeps its level in the file, in the recent
// lines and for the observer, but reaches stderr only when everything is asked for (stderr
// level Info, `--log-level info`). Lines may carry rich-text colour
// tags ("<color=red>…</color>"): on a terminal these become ANSI colours, on a stderr
// that is not a terminal they are taken out; the log file keeps them as written. Every
// line of the log file starts with the local date and time and the level:
// "2026-12-24 04:05:06.789+0100 [I] text". Tests can read the most recent lines back, as
// given (tags included), through Log::Recent() to check that a step logged what it must.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, Off = 3 };

class Log {
public:
    static void Info(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    static void Write(LogLevel level, std::string_view line);
    // Developer chatter at `level`: everywhere a line of that level goes, except stderr
    // below the Info stderr level.
    static void Developer(LogLevel level, std::string_view line);
    // A programming error: logs `line` as an error and stops the program at once.
    [[noreturn]] static void Fatal(std::string_view line);

    // Lines below this level are not written to stderr (the file and the recent list keep
    // all). The default is Warning. Developer chatter reaches stderr only at Info.
    static void SetStderrLevel(LogLevel level);
    // Whether stderr gets ANSI colours for colour tags (default: when it is a terminal).
    static void SetStderrColours(bool on);
    // The line with its colour (and bold/italic) tags turned into ANSI sequences, or taken
    // out when `colours` is false; anything else that looks like a tag is kept.
    static std::string RenderTags(std::string_view line, bool colours);
    // "2026-12-24 04:05:06.789+0100": local time with milliseconds and the UTC offset.
    static std::string LocalStamp();
    // Opens (appends to) a log file; an empty path closes it.
    static bool OpenFile(const std::string& path);
    static void CloseFile();

    struct Line {
        LogLevel level;
        std::string text;
        bool developer = false;  // written through Developer
    };
    // The last few thousand lines, oldest first.
    static std::vector<Line> Recent();
    static void ClearRecent();
    // True when a recent line equals `text` exactly (at any level, or at `level`).
    static bool Contains(std::string_view text);
    static bool Contains(LogLevel level, std::string_view text);
    // Number of recent lines that equal `text`.
    static int Count(std::string_view text);

    static bool ParseLevel(std::string_view name, LogLevel& out);

    // Called with every line after it is written, on the thread that logs it and under
    // the log's lock, so it must not log itself; nullptr removes it. The test programs
    // use it to fail a test that logs an error it did not expect.
    using Observer = void (*)(LogLevel level, std::string_view line);
    static void SetObserver(Observer observer);
};

}  // namespace eng
