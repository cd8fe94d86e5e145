// Files: paths of the data and pictures folders, listing, whole-file reads and
// atomic whole-file writes.
//
// Writes go to a hidden temporary in the target's folder and are renamed over the
// target only after the data is on disk, so a reader (the gallery, the next start)
// sees either the old file or the complete new one. The temporary's name never
// contains the target's name: the gallery recognises pictures by a part of their
// names and must never list a half-written one.
#include "platform/files/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

namespace eng {
namespace fs = std::filesystem;

namespace {

constexpr const char* kTempPrefix = ".velmora-write-";
constexpr const char* kTempSuffix = ".tmp";

// Thread-safe, unlike strerror.
std::string ErrnoText(int err) { return std::generic_category().message(err); }

std::string StripTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// An environment value that names an absolute folder; relative values are ignored,
// as the XDG rules ask.
std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return {};
    return StripTrailingSlashes(v);
}

std::string HomeDir() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return StripTrailingSlashes(pw->pw_dir);
    return "/tmp";
}

std::string DefaultDataPath() {
    std::string base = AbsoluteEnv("XDG_DATA_HOME");
    if (base.empty()) base = HomeDir() + "/.local/share";
    return Files::Join(base, "velmora");
}

struct DataPathState {
    std::mutex mu;
    bool set = false;
    std::string path;
};
DataPathState& DataPath() {
    static DataPathState s;
    return s;
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a shell-style line
// XDG_PICTURES_DIR="$HOME/Pictures" or XDG_PICTURES_DIR="/absolute/path".
std::string PicturesFromUserDirs(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    if (!in) return {};
    std::string line, found;
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        static constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
        if (line.compare(i, kKey.size(), kKey) != 0) continue;
        std::string v = line.substr(i + kKey.size());
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
        if (v.size() < 2 || v.front() != '"' || v.back() != '"') continue;
        v = v.substr(1, v.size() - 2);
        std::string unescaped;
        for (size_t k = 0; k < v.size(); ++k) {
            if (v[k] == '\\' && k + 1 < v.size()) ++k;
            unescaped += v[k];
        }
        std::string path;
        if (unescaped.rfind("$HOME", 0) == 0 &&
            (unescaped.size() == 5 || unescaped[5] == '/'))
            path = home + unescaped.substr(5);
        else if (!unescaped.empty() && unescaped[0] == '/')
            path = unescaped;
        else
            continue;
        found = StripTrailingSlashes(path);  // the last assignment wins, as in the shell
    }
    return found;
}

// Temporaries this process is writing right now; RemoveStaleTemporaries leaves them.
struct InFlight {
    std::mutex mu;
    std::set<std::string> paths;
};
InFlight& Writing() {
    static InFlight s;
    return s;
}

bool IsTempName(const std::string& name) {
    const size_t p = std::strlen(kTempPrefix), s = std::strlen(kTempSuffix);
    return name.size() > p + s && name.compare(0, p, kTempPrefix) == 0 &&
           name.compare(name.size() - s, s, kTempSuffix) == 0;
}

// Numbers in temporaries' names are written in decimal, or with the letters g..p for
// the digits 0..9 when the decimal form would contain the target's name (a target "2").
std::string EncodeNumber(uint64_t v, bool letters) {
    std::string s = std::to_string(v);
    if (letters)
        for (char& c : s) c = char('g' + (c - '0'));
    return s;
}

std::string TempName(pid_t pid, uint64_t counter, bool letters) {
    return std::string(kTempPrefix) + EncodeNumber(uint64_t(pid), letters) + "-" +
           EncodeNumber(counter, letters) + kTempSuffix;
}

// The process id written into a temporary's name, or 0.
pid_t TempOwner(const std::string& name) {
    const size_t p = std::strlen(kTempPrefix);
    pid_t pid = 0;
    for (size_t i = p; i < name.size(); ++i) {
        int digit;
        if (name[i] >= '0' && name[i] <= '9') digit = name[i] - '0';
        else if (name[i] >= 'g' && name[i] <= 'p') digit = name[i] - 'g';
        else break;
        if (pid > 100'000'000) return 0;
        pid = pid * 10 + digit;
    }
    return pid;
}

std::string ParentDir(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteFully(int fd, const uint8_t* data, size_t size, int& err) {
    while (size > 0) {
        const size_t chunk = std::min<size_t>(size, size_t(1) << 30);
        const ssize_t n = ::write(fd, data, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = ENOSPC;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

const std::string& Files::PersistentDataPath() {
    DataPathState& s = DataPath();
    std::lock_guard lock(s.mu);
    if (!s.set) {
        s.path = DefaultDataPath();
        s.set = true;
    }
    return s.path;
}

void Files::SetPersistentDataPath(std::string dir) {
    DataPathState& s = DataPath();
    std::lock_guard lock(s.mu);
    s.path = dir.empty() ? DefaultDataPath() : StripTrailingSlashes(std::move(dir));
    s.set = true;
}

std::string Files::PicturesDir() {
    if (std::string env = AbsoluteEnv("XDG_PICTURES_DIR"); !env.empty()) return env;
    const std::string home = HomeDir();
    std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    if (std::string fromFile = PicturesFromUserDirs(config + "/user-dirs.dirs", home); !fromFile.empty())
        return fromFile;
    return home + "/Pictures";
}

bool Files::DirExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status Files::CreateDir(const std::string& path) {
    if (path.empty()) return Fail("Files: cannot create a folder with an empty path");
    std::error_code ec;
    fs::create_directories(path, ec);
    if (DirExists(path)) return Status::Ok();
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return Fail("Files: cannot create folder " + path + ": " + ec.message());
}

std::vector<std::string> Files::ListFiles(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> found;  // name, full path
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc) || typeEc || it->is_symlink(typeEc)) continue;
        std::string name = it->path().filename().string();
        found.emplace_back(name, Join(dir, name));
    }
    std::sort(found.begin(), found.end());  // std::string compares by bytes
    std::vector<std::string> out;
    out.reserve(found.size());
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

bool Files::FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<std::vector<uint8_t>> Files::ReadAll(const std::string& path, size_t maxBytes) {
    // O_NONBLOCK so that a FIFO cannot hang the open; it is refused just below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fail("Files: cannot read " + path + ": " + ErrnoText(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return Fail("Files: cannot read " + path + ": " + ErrnoText(err));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Fail("Files: cannot read " + path + ": it is a folder");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail("Files: cannot read " + path + ": not a regular file");
    }
    if (uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        return Fail("Files: cannot read " + path + ": " + std::to_string(st.st_size) +
                    " bytes is more than the limit of " + std::to_string(maxBytes));
    }
    std::vector<uint8_t> data;
    try {
        data.resize(size_t(st.st_size));
    } catch (const std::exception&) {
        ::close(fd);
        return Fail("Files: cannot read " + path + ": out of memory");
    }
    size_t got = 0;
    for (;;) {
        if (got == data.size()) {
            // All that fstat announced is in; the file may have grown since. Probe with a
            // small buffer so the common case costs no extra allocation.
            uint8_t probe[4096];
            const ssize_t n = ::read(fd, probe, sizeof probe);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int err = errno;
                ::close(fd);
                return Fail("Files: cannot read " + path + ": " + ErrnoText(err));
            }
            if (n == 0) break;
            if (got + size_t(n) > maxBytes) {
                ::close(fd);
                return Fail("Files: cannot read " + path + ": more than the limit of " +
                            std::to_string(maxBytes) + " bytes");
            }
            try {
                data.resize(std::min(maxBytes, std::max<size_t>((got + size_t(n)) * 2, 4096)));
            } catch (const std::exception&) {
                ::close(fd);
                return Fail("Files: cannot read " + path + ": out of memory");
            }
            std::memcpy(data.data() + got, probe, size_t(n));
            got += size_t(n);
            continue;
        }
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return Fail("Files: cannot read " + path + ": " + ErrnoText(err));
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

namespace {

// Puts the finished temporary in place: over the target, or only where nothing is yet.
// Returns 0, or the errno of the failure (EEXIST: the name is taken).
int Publish(const std::string& temp, const std::string& path, bool noReplace) {
    if (!noReplace) return ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
    // File systems without the no-replace rename: a hard link fails just the same when the
    // name exists; the temporary's own name goes afterwards.
    if (::link(temp.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
}

}  // namespace

Status Files::WriteAll(const std::string& path, std::span<const uint8_t> data) {
    auto r = WriteFile(path, data, false);
    if (!r) return Fail(r.error());
    return Status::Ok();
}

Result<bool> Files::WriteNew(const std::string& path, std::span<const uint8_t> data) {
    return WriteFile(path, data, true);
}

Result<bool> Files::WriteFile(const std::string& path, std::span<const uint8_t> data, bool noReplace) {
    static std::atomic<uint64_t> counter{0};
    const std::string name = FileName(path);
    if (name.empty() || path.back() == '/')
        return Fail("Files: cannot write " + path + ": not a file path");
    const std::string dir = ParentDir(path);

    int fd = -1;
    std::string temp;
    int err = 0;
    for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
        // A target named like a piece of the temporary's name ("2") is avoided by the other
        // way of writing the numbers or by a later counter. Targets that are part of the
        // fixed prefix or suffix ("tmp") cannot be avoided and are written all the same.
        const uint64_t n = counter.fetch_add(1);
        std::string tempName = TempName(getpid(), n, false);
        if (tempName.find(name) != std::string::npos) tempName = TempName(getpid(), n, true);
        if (tempName.find(name) != std::string::npos && attempt < 20) continue;
        temp = Join(dir, tempName);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            err = errno;
            if (err != EEXIST) break;
        }
    }
    if (fd < 0) return Fail("Files: cannot write " + path + ": " + ErrnoText(err ? err : EEXIST));
    {
        std::lock_guard lock(Writing().mu);
        Writing().paths.insert(temp);
    }
    auto failWith = [&](int e) -> Result<bool> {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        std::lock_guard lock(Writing().mu);
        Writing().paths.erase(temp);
        return Fail("Files: cannot write " + path + ": " + ErrnoText(e));
    };

    if (!WriteFully(fd, data.data(), data.size(), err)) return failWith(err);
    if (::fsync(fd) != 0) return failWith(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return failWith(errno);
    if (const int published = Publish(temp, path, noReplace); published != 0) {
        if (published != EEXIST || !noReplace) return failWith(published);
        ::unlink(temp.c_str());
        std::lock_guard lock(Writing().mu);
        Writing().paths.erase(temp);
        return false;
    }
    {
        std::lock_guard lock(Writing().mu);
        Writing().paths.erase(temp);
    }
    // The rename is only durable once the folder itself is synced. Some file systems
    // cannot sync a folder; the file is in place either way.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool Files::Delete(const std::string& path) {
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

int64_t Files::FileSize(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

int Files::RemoveStaleTemporaries(const std::string& dir) {
    int removed = 0;
    const pid_t self = getpid();
    const time_t now = std::time(nullptr);
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsTempName(name)) continue;
        const std::string full = Join(dir, name);
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const pid_t owner = TempOwner(name);
        if (owner == self) {
            std::lock_guard lock(Writing().mu);
            if (Writing().paths.count(full)) continue;
        } else if (owner > 0 && ::kill(owner, 0) == 0 && now - st.st_mtime < 60) {
            // Another running instance may be writing it this very moment.
            continue;
        }
        if (::unlink(full.c_str()) == 0) ++removed;
    }
    return removed;
}

std::string Files::FileName(const std::string& path) {
    const std::string p = StripTrailingSlashes(path);
    if (p == "/") return {};
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string Files::Join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    std::string out = a;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    size_t start = 0;
    while (start < b.size() && b[start] == '/') ++start;
    if (out.back() != '/') out += '/';
    out.append(b, start, std::string::npos);
    return out;
}

}  // namespace eng
