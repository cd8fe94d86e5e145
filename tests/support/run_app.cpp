// Helpers for end-to-end tests that run the real executable.
#include "tests/support/run_app.h"

#include "platform/prefs/prefs.h"
#include "settings/saglasnost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (char* p = mkdtemp(tmpl.data())) path_ = p;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string VelmoraBinary() { return std::string(VELMORA_BINARY_DIR) + "/velmora"; }

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

AppRun RunVelmora(const std::vector<std::string>& args, const std::vector<std::string>& env, int timeoutSeconds) {
    AppRun run;
    int pipefd[2];
    if (pipe(pipefd) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        close(pipefd[0]);
        close(pipefd[1]);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const auto& kv : env) {
            const auto eq = kv.find('=');
            if (eq != std::string::npos) setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
        }
        std::vector<std::string> all{VelmoraBinary()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buf[4096];
    for (;;) {
        pollfd p{pipefd[0], POLLIN, 0};
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            kill(pid, SIGKILL);
            run.output += "\n[test: velmora killed after the time limit]\n";
            break;
        }
        if (poll(&p, 1, std::min(left, 1000)) <= 0) continue;
        const ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n <= 0) break;
        run.output.append(buf, size_t(n));
    }
    close(pipefd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return run;
}

void SeedAnsweredConsent(const std::string& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    const std::string file = dataDir + "/prefs.sqlite";
    if (std::filesystem::exists(file, ec) || eng::Prefs::IsOpen()) return;
    if (!eng::Prefs::Open(file)) return;
    eng::Prefs::SetInt(Saglasnost::kKljucGodina, 30);
    eng::Prefs::SetInt(Saglasnost::kKljucOdluke, 1);
    eng::Prefs::Close();
}

AppRun RunScript(const TempDir& dir, const std::string& script, std::vector<std::string> extraArgs,
                 const std::vector<std::string>& env) {
    SeedAnsweredConsent(dir / "data");
    WriteFile(dir / "script.vms", script);
    std::vector<std::string> args{"--headless", "--data-dir", dir / "data", "--script", dir / "script.vms",
                                  "--log-level", "warning"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<std::string> fullEnv{"XDG_PICTURES_DIR=" + (dir / "Pictures")};
    fullEnv.insert(fullEnv.end(), env.begin(), env.end());
    return RunVelmora(args, fullEnv);
}

std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testsupport
