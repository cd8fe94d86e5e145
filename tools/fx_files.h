// velmora-fx's handling of its files: where an output really goes, whether it would
// replace one of the run's inputs, how it is written, and how much memory may be spent
// on pictures at once.
//
// Outputs: a symbolic link is followed to the file it names, and that file is written.
// A regular file (or a missing one) is written atomically: a temporary in the same
// folder, renamed over the target once complete, keeping an existing file's mode. A FIFO
// or a character device is opened and written as it is (a rename would replace the node
// itself with a regular file). Folders, block devices and sockets are refused.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace fx_files {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};

inline std::string ErrnoText(int e) { return std::strerror(e); }

// The identity of an existing file (links followed); false when there is none.
inline bool IdOf(const std::string& path, FileId& id) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// The path a write to `path` lands on: symbolic links followed, also a dangling one
// (its target is created). At most 40 links, as the kernel allows.
inline eng::Result<std::string> ResolveOutput(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p = path;
    for (int i = 0; i < 40; ++i) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        if (ec || st.type() != fs::file_type::symlink) return p.string();
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) return eng::Fail(path + ": cannot read the link: " + ec.message());
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return eng::Fail(path + ": too many levels of symbolic links");
}

enum class OutputKind { Missing, Regular, Stream, Refused };

// What kind of file the resolved output is; `why` tells a refusal.
inline OutputKind KindOf(const std::string& resolved, std::string& why) {
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0) {
        if (errno == ENOENT) return OutputKind::Missing;
        why = ErrnoText(errno);
        return OutputKind::Refused;
    }
    if (S_ISREG(st.st_mode)) return OutputKind::Regular;
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return OutputKind::Stream;
    why = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file, a FIFO or a character device";
    return OutputKind::Refused;
}

inline bool WriteFd(int fd, std::span<const uint8_t> data, int& err) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// An output being written: to standard output ("-"), straight into a FIFO or device,
// or into a temporary file that Commit renames over the target (Atomic(): nothing
// appears at the target before Commit). Dropped without Commit, the temporary goes.
class OutputFile {
public:
    static eng::Result<std::unique_ptr<OutputFile>> Open(const std::string& path) {
        std::unique_ptr<OutputFile> f(new OutputFile(path));
        if (path == "-") {
            f->fd_ = STDOUT_FILENO;
            f->name_ = "standard output";
            return f;
        }
        auto resolved = ResolveOutput(path);
        if (!resolved) return eng::Fail(resolved.error());
        f->target_ = resolved.value();
        std::string why;
        const OutputKind kind = KindOf(f->target_, why);
        if (kind == OutputKind::Refused) return eng::Fail("will not write " + path + ": it " + why);
        if (kind == OutputKind::Stream) {
            f->fd_ = ::open(f->target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (f->fd_ < 0) return eng::Fail("cannot open " + path + ": " + ErrnoText(errno));
            f->owned_ = true;
            return f;
        }
        const std::filesystem::path t = f->target_;
        const std::string dir = t.has_parent_path() ? t.parent_path().string() : ".";
        std::string temp = dir + "/.velmora-fx-XXXXXX.tmp";
        std::vector<char> tmpl(temp.begin(), temp.end());
        tmpl.push_back('\0');
        f->fd_ = ::mkstemps(tmpl.data(), 4);
        if (f->fd_ < 0) return eng::Fail("cannot write " + path + ": " + ErrnoText(errno));
        f->owned_ = true;
        f->temp_ = tmpl.data();
        // mkstemp makes the file private; a new picture gets the usual mode, a replaced
        // one keeps its own.
        struct stat old;
        mode_t mode;
        if (kind == OutputKind::Regular && ::stat(f->target_.c_str(), &old) == 0) {
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(f->fd_, mode) != 0) return eng::Fail(f->Failed(errno));
        return f;
    }

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        if (owned_) ::close(fd_);
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }

    bool Atomic() const { return !temp_.empty(); }

    eng::Status Write(const std::vector<std::vector<uint8_t>>& pieces) {
        int err = 0;
        for (const auto& p : pieces)
            if (!WriteFd(fd_, p, err)) return eng::Fail(temp_.empty() ? "cannot write " + name_ + ": " + ErrnoText(err) : Failed(err));
        return {};
    }

    eng::Status Commit() {
        if (temp_.empty()) {
            if (owned_) {
                owned_ = false;
                ::close(fd_);
            }
            return {};
        }
        if (::fsync(fd_) != 0) return eng::Fail(Failed(errno));
        owned_ = false;
        if (::close(fd_) != 0) return eng::Fail(Failed(errno));
        if (::rename(temp_.c_str(), target_.c_str()) != 0) return eng::Fail(Failed(errno));
        temp_.clear();
        return {};
    }

private:
    explicit OutputFile(const std::string& path) : name_(path) {}
    std::string Failed(int e) const { return "cannot write " + name_ + ": " + ErrnoText(e); }

    std::string name_, target_, temp_;
    int fd_ = -1;
    bool owned_ = false;  // fd_ is closed here
};

// Writes the pieces, one after the other, as the file at `path` ("-": standard output).
inline eng::Status WriteOutput(const std::string& path, const std::vector<std::vector<uint8_t>>& pieces) {
    auto file = OutputFile::Open(path);
    if (!file) return eng::Fail(file.error());
    if (auto st = file.value()->Write(pieces); !st) return st;
    return file.value()->Commit();
}

// ---- memory for pictures ------------------------------------------------------------

inline uint64_t ReadKb(const char* file, const char* key) {
    std::ifstream f(file);
    std::string k;
    uint64_t v = 0;
    while (f >> k) {
        if (k == key) {
            f >> v;
            return v * 1024;
        }
        f.ignore(1 << 12, '\n');
    }
    return 0;
}

// Memory this process may still take: the machine's available memory, or less when an
// address-space or data limit leaves less room.
inline uint64_t AvailableMemory() {
    uint64_t avail = ReadKb("/proc/meminfo", "MemAvailable:");
    if (avail == 0) avail = uint64_t(1) << 32;
    const uint64_t used = ReadKb("/proc/self/status", "VmSize:");
    for (int which : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit rl;
        if (::getrlimit(which, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
            const uint64_t room = rl.rlim_cur > used ? rl.rlim_cur - used : 0;
            avail = std::min(avail, room);
        }
    }
    return avail;
}

// Admits work by its memory cost against a fixed budget. Work that alone exceeds the
// budget is still admitted when nothing else runs, so every file gets its try.
class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t total) : total_(total) {}
    bool TryAcquire(uint64_t cost) {
        std::lock_guard<std::mutex> lock(mu_);
        if (!Fits(cost)) return false;
        Take(cost);
        return true;
    }
    void Acquire(uint64_t cost) {
        std::unique_lock<std::mutex> lock(mu_);
        freed_.wait(lock, [&] { return Fits(cost); });
        Take(cost);
    }
    void Release(uint64_t cost) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            used_ -= std::min(used_, cost);
            --running_;
        }
        freed_.notify_all();
    }
    uint64_t total() const { return total_; }

private:
    bool Fits(uint64_t cost) const { return running_ == 0 || used_ + cost <= total_; }
    void Take(uint64_t cost) {
        used_ += cost;
        ++running_;
    }
    std::mutex mu_;
    std::condition_variable freed_;
    const uint64_t total_;
    uint64_t used_ = 0;
    int running_ = 0;
};

}  // namespace fx_files
