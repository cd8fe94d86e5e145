// One running application per data folder: the lock and the hand-over FIFO.
#include "platform/device/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "platform/base/log.h"
#include "platform/files/files.h"

namespace eng {

namespace {

constexpr const char* kLockName = "velmora.lock";
constexpr const char* kFifoName = "velmora.handover";
// HandOver writes these words and HandleLine compares against them, so both sides must change
// together.
constexpr const char* kOpenTag = "open\t";
constexpr const char* kRaiseLine = "raise";
// One line, newline included, always fits in one atomic FIFO write.
constexpr size_t kMaxLine = 4000;
// The 8 leaves room for "open\t" (5 bytes) and the newline: the longest message is 3800 + 6 = 3806
// bytes. Beyond PIPE_BUF, writes of two later starts could mix.
static_assert(kMaxHandOverPath + 8 < kMaxLine && kMaxLine <= PIPE_BUF);

std::string ErrnoText(int err) { return std::generic_category().message(err); }

// Resetting to -1 makes a second call do nothing, which StopListening relies on when it runs again
// from the destructor.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

Result<std::string> CheckHandedPath(const std::string& path) {
    if (path.empty()) return Fail("an empty path");
    if (path.size() > kMaxHandOverPath)
        return Fail("a path of " + std::to_string(path.size()) + " bytes (at most " +
                    std::to_string(kMaxHandOverPath) + ")");
    // Comes before the messages that quote the path, so none of them can break a log line; a
    // newline would also end the hand-over line early. Bytes from 0x80 up pass, so UTF-8 names
    // work.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f) return Fail("a path with control characters");
    if (path[0] != '/') return Fail("\"" + path + "\" is not an absolute path");
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return Fail("\"" + path + "\": " + ErrnoText(errno));
    struct stat st;
    if (::stat(resolved, &st) != 0) return Fail("\"" + path + "\": " + ErrnoText(errno));
    if (!S_ISREG(st.st_mode)) return Fail("\"" + path + "\" is not a regular file");
    std::string out = resolved;
    // Resolving can lengthen a path, as when a short link names a deeply nested file, and the
    // resolved form is the one that gets sent.
    if (out.size() > kMaxHandOverPath) return Fail("a path too long once resolved");
    return out;
}

Result<std::unique_ptr<InstanceLock>> InstanceLock::Acquire(const std::string& dataDir) {
    const std::string path = Files::Join(dataDir, kLockName);
    // O_CLOEXEC matters for the lock: flock belongs to the open file, so a started program that
    // inherited the descriptor would keep the folder locked after this process has ended.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Fail("InstanceLock: cannot open " + path + ": " + ErrnoText(errno));
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        // Saved at once because close may change errno.
        const int err = errno;
        if (err == EINTR) continue;
        ::close(fd);
        if (err == EWOULDBLOCK) return std::unique_ptr<InstanceLock>();
        return Fail("InstanceLock: cannot lock " + path + ": " + ErrnoText(err));
    }
    // For people looking at the folder: which process holds it.
    const std::string pid = std::to_string(long(::getpid())) + "\n";
    // Done only with the lock held, so a later start never wipes the holder's number. Failure is
    // ignored: the lock does not depend on the content.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    return std::unique_ptr<InstanceLock>(new InstanceLock(dataDir, fd));
}

InstanceLock::~InstanceLock() {
    // Must come before the lock is dropped: StopListening removes the FIFO by name, and after that
    // point the name could belong to the next holder.
    StopListening();
    CloseFd(fd_);  // closing drops the lock
}

Status InstanceLock::Listen(std::function<void(const std::string&)> onMessage) {
    StopListening();
    const std::string path = Files::Join(dataDir_, kFifoName);
    // Whatever an earlier run left under the name goes; only the lock holder gets here.
    struct stat st;
    // lstat looks at the name itself, so a link is removed and not its target. A directory is left
    // alone and makes mkfifo fail.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0)
        return Fail("InstanceLock: cannot make " + path + ": " + ErrnoText(errno));
    // Read and write: the FIFO never reports an end while no later start is writing.
    fifo_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fifo_ < 0) return Fail("InstanceLock: cannot open " + path + ": " + ErrnoText(errno));
    // Checks the file actually opened, since the name could have been replaced after mkfifo.
    if (::fstat(fifo_, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid()) {
        CloseFd(fifo_);
        return Fail("InstanceLock: " + path + " is not our FIFO");
    }
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        CloseFd(fifo_);
        return Fail("InstanceLock: cannot make a pipe: " + ErrnoText(errno));
    }
    // Set before the thread starts, because the listener reads it without a lock; the
    // StopListening above has already ended any earlier listener.
    onMessage_ = std::move(onMessage);
    listener_ = std::thread([this] { ListenLoop(); });
    return Status::Ok();
}

void InstanceLock::StopListening() {
    if (listener_.joinable()) {
        // One byte wakes the poll in ListenLoop. The join then waits for a running `onMessage` to
        // return, so this must not be called from inside `onMessage`, where the thread would join
        // itself.
        const char c = 'x';
        (void)!::write(stopPipe_[1], &c, 1);
        listener_.join();
    }
    // Closed only after the join, as the listener still polls these descriptors until then.
    CloseFd(stopPipe_[0]);
    CloseFd(stopPipe_[1]);
    if (fifo_ >= 0) {
        CloseFd(fifo_);
        ::unlink(Files::Join(dataDir_, kFifoName).c_str());
    }
}

void InstanceLock::ListenLoop() {
    // Kept across reads, because one read may end in the middle of a line or bring several.
    std::string line;
    bool skipping = false;  // inside a line that was too long
    char buf[4096];
    for (;;) {
        pollfd fds[2] = {{fifo_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            Log::Error("InstanceLock: waiting for hand-overs failed: " + ErrnoText(errno));
            return;
        }
        // Looked at before the FIFO, so a stop wins over hand-overs still waiting there.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const ssize_t n = ::read(fifo_, buf, sizeof buf);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                // Runs on this thread, so a slow `onMessage` delays the next hand-over. The
                // newline of an overlong line only ends the skipping, so its tail is not taken for
                // a new message.
                if (!skipping) HandleLine(line);
                line.clear();
                skipping = false;
            } else if (!skipping) {
                line += buf[i];
                if (line.size() > kMaxLine) {
                    Log::Warning("InstanceLock: a hand-over line longer than " + std::to_string(kMaxLine) +
                                 " bytes is ignored");
                    line.clear();
                    skipping = true;
                }
            }
        }
    }
}

void InstanceLock::HandleLine(const std::string& line) {
    if (line == kRaiseLine) {
        Log::Info("InstanceLock: a later start asks for the window");
        // "" cannot be mistaken for a picture, since CheckHandedPath refuses an empty path.
        onMessage_("");
        return;
    }
    const std::string tag = kOpenTag;
    if (line.compare(0, tag.size(), tag) != 0) {
        Log::Warning("InstanceLock: an unknown hand-over line is ignored");
        return;
    }
    // Checked again although HandOver did so: other processes of the same user can write here too,
    // and the file may have changed since.
    auto checked = CheckHandedPath(line.substr(tag.size()));
    if (!checked) {
        Log::Warning("InstanceLock: a handed-over picture is refused: " + checked.error().substr(0, 300));
        return;
    }
    Log::Info("InstanceLock: a later start hands over " + checked.value());
    onMessage_(checked.value());
}

Status HandOver(const std::string& dataDir, const std::string& path) {
    std::string message;
    if (path.empty()) {
        message = std::string(kRaiseLine) + "\n";
    } else {
        // Checking here tells the later start why a path is refused; the running one would only
        // log it.
        auto checked = CheckHandedPath(path);
        if (!checked) return Fail("cannot hand over " + checked.error());
        message = kOpenTag + checked.value() + "\n";
    }
    const std::string fifo = Files::Join(dataDir, kFifoName);
    // A steady clock keeps the wait at 5 seconds even when the system time is changed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string last = "no answer";
    while (std::chrono::steady_clock::now() < end) {
        struct stat st;
        if (::lstat(fifo.c_str(), &st) == 0) {
            if (!S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid())
                return Fail(fifo + " is not the running application's FIFO");
            // Non-blocking: no reader at all is an error at once, not a hang.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0) {
                // The message is below PIPE_BUF, so this non-blocking write puts in the whole line
                // or fails with EAGAIN when the FIFO is full, which is retried.
                const ssize_t n = ::write(fd, message.data(), message.size());
                const int err = errno;
                ::close(fd);
                // Success means that the line is in the FIFO, not that the running application has
                // accepted it.
                if (n == ssize_t(message.size())) return Status::Ok();
                if (n >= 0) return Fail("a short write to " + fifo);
                if (err != EAGAIN && err != EINTR) return Fail("cannot write to " + fifo + ": " + ErrnoText(err));
                last = ErrnoText(err);
            } else {
                // A FIFO without a reader ends up here (ENXIO) and is tried again, as is one that
                // does not exist yet; the last reason goes into the final message.
                last = ErrnoText(errno);
            }
        } else {
            last = ErrnoText(errno);
        }
        // The running one may still be starting and not listen yet.
        ::usleep(50 * 1000);
    }
    return Fail("the running application does not answer on " + fifo + " (" + last + ")");
}

}  // namespace eng
