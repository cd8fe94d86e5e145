// Starting desktop programs for the device layer: always an argument vector handed to
// execv (never a shell), every inherited descriptor above stderr closed, and every child
// reaped so that no zombie is left behind.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/base/result.h"

namespace eng::device_detail {

// Full path of an executable found on $PATH (or the name itself when it holds a '/'),
// "" when there is none.
std::string FindProgram(const std::string& name);

// Starts argv[0] (looked up on $PATH) detached from us: a double fork, so the program is
// adopted by init and we never have to wait for it. Returns once the program has been
// executed, or the reason it could not be. `stdinPath`, when given, is the program's
// standard input (otherwise /dev/null).
Status SpawnDetached(const std::vector<std::string>& argv, const std::string& stdinPath = "");

struct RunOutput {
    int exitCode = -1;     // -1: killed by a signal
    std::string stdoutText;
};
// Runs argv[0] and waits for it, collecting its standard output (at most 64 KiB).
// `pid`, when given, holds the child's id while it runs (0 otherwise), so that another
// thread can end it.
Result<RunOutput> RunAndCapture(const std::vector<std::string>& argv,
                                std::atomic<pid_t>* pid = nullptr);

// Appends one line to dir/file (both created when missing) in a single write, so
// concurrent writers never interleave inside a line.
Status AppendLine(const std::string& dir, const std::string& file, const std::string& line);

}  // namespace eng::device_detail
