// Child processes for the device layer. Between fork and exec only async-signal-safe
// calls are made (the process has other threads), so the argument vector is built and
// the program path resolved beforehand.
#include "platform/device/spawn.h"

#include "platform/files/files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace eng::device_detail {

namespace {

// Prepared before fork: the C view of the argument vector.
struct Argv {
    std::string path;
    std::vector<std::string> args;
    std::vector<char*> ptrs;
    explicit Argv(const std::vector<std::string>& a) : args(a) {
        for (std::string& s : args) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
};

long MaxFd() {
    long m = sysconf(_SC_OPEN_MAX);
    if (m <= 0 || m > 65536) m = 65536;
    return m;
}

// Closes every descriptor from `from` up, except `keep` (-1: none). Async-signal-safe.
void CloseFrom(int from, int keep, long maxFd) {
#ifdef SYS_close_range
    bool done = true;
    if (keep >= from) {
        if (keep > from && syscall(SYS_close_range, unsigned(from), unsigned(keep - 1), 0u) != 0)
            done = false;
        if (done && syscall(SYS_close_range, unsigned(keep + 1), ~0u, 0u) != 0) done = false;
    } else if (syscall(SYS_close_range, unsigned(from), ~0u, 0u) != 0) {
        done = false;
    }
    if (done) return;
#endif
    for (long fd = from; fd < maxFd; ++fd) {
        if (fd != keep) close(int(fd));
    }
}

// Common child set-up: default signal handling, stdin from /dev/null, stdout to `out`
// (or /dev/null), stderr to /dev/null. Async-signal-safe.
void PrepareChild(int out, int in = -1) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    sigaction(SIGCHLD, &dfl, nullptr);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        dup2(in >= 0 ? in : devnull, 0);
        dup2(out >= 0 ? out : devnull, 1);
        dup2(devnull, 2);
        if (devnull > 2) close(devnull);
    } else if (out >= 0) {
        dup2(out, 1);
    }
}

pid_t WaitFor(pid_t pid, int* status) {
    pid_t r;
    do {
        r = waitpid(pid, status, 0);
    } while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace

std::string FindProgram(const std::string& name) {
    if (name.empty()) return "";
    auto runnable = [](const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos) return runnable(name) ? name : "";
    const char* env = std::getenv("PATH");
    std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos
                                                                         : colon - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (runnable(candidate)) return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return "";
}

Status SpawnDetached(const std::vector<std::string>& argv, const std::string& stdinPath) {
    if (argv.empty()) return Fail("Device: nothing to start");
    Argv a(argv);
    a.path = FindProgram(argv[0]);
    if (a.path.empty()) return Fail("Device: " + argv[0] + " is not installed");
    long maxFd = MaxFd();
    int in = -1;
    if (!stdinPath.empty()) {
        in = open(stdinPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return Fail("Device: cannot read " + stdinPath + " (" + std::string(std::strerror(errno)) + ")");
    }

    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        if (in >= 0) close(in);
        return Fail("Device: pipe failed (" + std::string(std::strerror(errno)) + ")");
    }
    pid_t child = fork();
    if (child < 0) {
        int e = errno;
        if (in >= 0) close(in);
        close(errPipe[0]);
        close(errPipe[1]);
        return Fail("Device: fork failed (" + std::string(std::strerror(e)) + ")");
    }
    if (child == 0) {
        // First child: start the program in a grandchild and leave at once, so the
        // program is adopted by init and reaped there.
        close(errPipe[0]);
        setsid();
        pid_t grand = fork();
        if (grand < 0) {
            int e = errno;
            ssize_t w = write(errPipe[1], &e, sizeof e);
            (void)w;
            _exit(1);
        }
        if (grand == 0) {
            PrepareChild(-1, in);
            CloseFrom(3, errPipe[1], maxFd);
            execv(a.path.c_str(), a.ptrs.data());
            int e = errno;
            ssize_t w = write(errPipe[1], &e, sizeof e);
            (void)w;
            _exit(127);
        }
        _exit(0);
    }
    close(errPipe[1]);
    if (in >= 0) close(in);
    int status = 0;
    WaitFor(child, &status);  // the first child exits at once; ECHILD when SIGCHLD is ignored
    int e = 0;
    ssize_t n;
    do {
        n = read(errPipe[0], &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    close(errPipe[0]);
    if (n == ssize_t(sizeof e)) {
        return Fail("Device: cannot start " + a.path + " (" + std::strerror(e) + ")");
    }
    return Status::Ok();
}

Result<RunOutput> RunAndCapture(const std::vector<std::string>& argv, std::atomic<pid_t>* pidOut) {
    if (argv.empty()) return Fail("Device: nothing to run");
    Argv a(argv);
    a.path = FindProgram(argv[0]);
    if (a.path.empty()) return Fail("Device: " + argv[0] + " is not installed");
    long maxFd = MaxFd();

    int outPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) return Fail("Device: pipe failed (" + std::string(std::strerror(errno)) + ")");
    pid_t child = fork();
    if (child < 0) {
        int e = errno;
        close(outPipe[0]);
        close(outPipe[1]);
        return Fail("Device: fork failed (" + std::string(std::strerror(e)) + ")");
    }
    if (child == 0) {
        PrepareChild(outPipe[1]);
        CloseFrom(3, -1, maxFd);
        execv(a.path.c_str(), a.ptrs.data());
        _exit(127);
    }
    if (pidOut) pidOut->store(child);
    close(outPipe[1]);
    RunOutput out;
    char buf[4096];
    for (;;) {
        ssize_t n = read(outPipe[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (out.stdoutText.size() < 65536) out.stdoutText.append(buf, size_t(n));
    }
    close(outPipe[0]);
    // Wait for the end without reaping first: while the id is published the child is
    // running or a zombie, so a kill from another thread can never hit a reused id.
    siginfo_t info;
    int wr;
    do {
        wr = waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT);
    } while (wr < 0 && errno == EINTR);
    if (pidOut) pidOut->store(0);
    int status = 0;
    pid_t r = WaitFor(child, &status);
    if (r == child) {
        out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        out.exitCode = -1;  // reaped elsewhere (SIGCHLD ignored): the outcome is unknown
    }
    return out;
}

// Appends one line in a single write, so concurrent writers never interleave inside it.
Status AppendLine(const std::string& dir, const std::string& file, const std::string& line) {
    if (Status s = Files::CreateDir(dir); !s) return s;
    std::string path = Files::Join(dir, file);
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Fail("Device: cannot open " + path + " (" + std::strerror(errno) + ")");
    std::string data = line + "\n";
    ssize_t n;
    do {
        n = ::write(fd, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    int e = errno;
    ::close(fd);
    if (n != ssize_t(data.size())) {
        return Fail("Device: cannot write " + path + " (" + std::strerror(e) + ")");
    }
    return Status::Ok();
}

}  // namespace eng::device_detail
