// Runs the real velmora executable for end-to-end tests: a fresh data directory, a
// script, captured output and exit status.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testsupport {

struct AppRun {
    int status = -1;        // exit status (or 128 + signal)
    std::string output;     // stdout and stderr together, in the order they came
    std::string out, err;   // each on its own
};

std::string VelmoraBinary();
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
struct RunOptions {
    std::vector<std::string> env;   // entries "K=V" on top of the headless environment
    int timeoutSeconds = 240;       // then the program is killed
    std::string stdinFile;          // its standard input; "" = none (closed)
    size_t addressSpaceBytes = 0;   // a limit on its address space (RLIMIT_AS); 0 = none
};
// Runs `binary` with `args` (no shell) and a time limit, after which it is killed. The
// child runs headless (dummy audio, offscreen video, no display) with a temporary HOME
// and XDG folders of its own.
AppRun RunProgram(const std::string& binary, const std::vector<std::string>& args, const RunOptions& options);
AppRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {}, int timeoutSeconds = 240);
// RunProgram for the velmora executable.
AppRun RunVelmora(const std::vector<std::string>& args, const RunOptions& options);
AppRun RunVelmora(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                  int timeoutSeconds = 240);
// Writes `script` to dir/script.vms and runs velmora headless on dir/data.
AppRun RunScript(const TempDir& dir, const std::string& script, std::vector<std::string> extraArgs = {},
                 const std::vector<std::string>& env = {});
// The text of a velmora.log line: the time stamp and the level ("[I] ") taken off.
std::string LogLineText(const std::string& fileLine);
// Every file name in a folder (sorted), or empty when it does not exist.
std::vector<std::string> FileNames(const std::string& dir);

}  // namespace testsupport
