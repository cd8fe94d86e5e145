// Helpers for end-to-end tests that run the real executable.
#include "tests/support/run_app.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

// Starts a program as a child process, collects what it prints and reports how it ended.
// RunVelmora and RunScript only choose the binary, arguments and environment; both end in the
// RunProgram overload that takes RunOptions, which forks, redirects the standard streams and polls
// two pipes until both close or time runs out. The small file and text helpers prepare input and
// inspect what a run left behind. VELMORA_BINARY_DIR must be defined as a string when this is
// compiled.
std::string VelmoraBinary() { return std::string(VELMORA_BINARY_DIR) + "/velmora"; }

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

AppRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, int timeoutSeconds) {
    RunOptions options;
    options.env = env;
    options.timeoutSeconds = timeoutSeconds;
    return RunProgram(binary, args, options);
}

AppRun RunProgram(const std::string& binary, const std::vector<std::string>& args, const RunOptions& options) {
    const std::vector<std::string>& env = options.env;
    const int timeoutSeconds = options.timeoutSeconds;
    AppRun run;
    // A home of its own: nothing the program does can reach the user's folders.
    TempDir home("home");
    int outPipe[2], errPipe[2];
    // The status is still -1 here, which no finished child gives: exit codes are 0 to 255 and
    // signals start above 128.
    if (pipe(outPipe) != 0) return run;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run;
    }
    // Everything the child needs is prepared before fork: it only calls exec-safe functions.
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `all`, which must not change from here on.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> fullEnv{"SDL_AUDIODRIVER=dummy",
                                     "SDL_VIDEODRIVER=offscreen",
                                     "HOME=" + home.path(),
                                     "XDG_CONFIG_HOME=" + (home / ".config"),
                                     "XDG_DATA_HOME=" + (home / ".local/share"),
                                     "XDG_CACHE_HOME=" + (home / ".cache"),
                                     "XDG_STATE_HOME=" + (home / ".local/state")};
    // The caller's entries come last and are set last, so an own HOME replaces the temporary one.
    fullEnv.insert(fullEnv.end(), env.begin(), env.end());

    // Without a file the child reads /dev/null and meets the end of input at once. A failed open
    // is reported by the child as status 126.
    const int input = options.stdinFile.empty() ? open("/dev/null", O_RDONLY) : open(options.stdinFile.c_str(), O_RDONLY);
    const pid_t pid = fork();
    if (pid == 0) {
        if (input < 0) _exit(126);
        dup2(input, 0);
        close(input);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        if (options.addressSpaceBytes > 0) {
            // Set after fork, so the limit binds the child and not the test program.
            const rlimit lim{rlim_t(options.addressSpaceBytes), rlim_t(options.addressSpaceBytes)};
            setrlimit(RLIMIT_AS, &lim);
        }
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        // Removed before the loop below, so a caller can still set a display through `env`.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const auto& kv : fullEnv) {
            // Splits at the first '=': "A=b=c" sets A to "b=c". An entry without one is skipped.
            const auto eq = kv.find('=');
            if (eq != std::string::npos) setenv(kv.substr(0, eq).c_str(), kv.c_str() + eq + 1, 1);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (input >= 0) close(input);
    // While the parent held these write ends, read would never report the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buf[4096];
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            // What was read so far is kept, and the note goes into the combined output only. A
            // child killed here ends with 128 + 9 = 137.
            kill(pid, SIGKILL);
            run.output += "\n[test: " + binary + " killed after the time limit]\n";
            break;
        }
        // poll ignores a descriptor of -1, so a closed stream keeps its slot and the index still
        // tells stdout from stderr.
        pollfd p[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}};
        // Waits a second at most, then checks the deadline again; an interrupted poll is simply
        // repeated.
        if (poll(p, 2, std::min(left, 1000)) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read as well: bytes left in the pipe come first, then 0 marks the
            // stream as closed.
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
                continue;
            }
            (i == 0 ? run.out : run.err).append(buf, size_t(n));
            // When both streams are ready in the same round, stdout is added first.
            run.output.append(buf, size_t(n));
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    // An exit code of 3 stays 3; an end by signal 11 gives 139.
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return run;
}

AppRun RunVelmora(const std::vector<std::string>& args, const RunOptions& options) {
    return RunProgram(VelmoraBinary(), args, options);
}

AppRun RunVelmora(const std::vector<std::string>& args, const std::vector<std::string>& env, int timeoutSeconds) {
    return RunProgram(VelmoraBinary(), args, env, timeoutSeconds);
}

AppRun RunScript(const TempDir& dir, const std::string& script, std::vector<std::string> extraArgs,
                 const std::vector<std::string>& env) {
    WriteFile(dir / "script.vms", script);
    std::vector<std::string> args{"--headless", "--data-dir", dir / "data", "--script", dir / "script.vms",
                                  "--log-level", "warning"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // The pictures go under `dir` and not the temporary home, so they are still there after the
    // run.
    std::vector<std::string> fullEnv{"XDG_PICTURES_DIR=" + (dir / "Pictures")};
    fullEnv.insert(fullEnv.end(), env.begin(), env.end());
    return RunVelmora(args, fullEnv);
}

std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> out;
    // With an error code, a missing folder gives an empty loop and no exception. Subfolders are
    // listed too.
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string LogLineText(const std::string& fileLine) {
    // Cuts after the first "] " only, so "[I] a [b] c" gives "a [b] c"; a line without it comes
    // back whole.
    const size_t level = fileLine.find("] ");
    return level == std::string::npos ? fileLine : fileLine.substr(level + 2);
}

}  // namespace testsupport
