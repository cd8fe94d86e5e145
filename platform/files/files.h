// Files in the application's persistent data directory (and paths in general).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace eng {

class Files {
public:
    // The persistent data directory (default $XDG_DATA_HOME/velmora, else
    // ~/.local/share/velmora; --data-dir overrides). No trailing slash.
    static const std::string& PersistentDataPath();
    static void SetPersistentDataPath(std::string dir);
    // XDG pictures folder ($XDG_PICTURES_DIR, user-dirs.dirs, else ~/Pictures).
    static std::string PicturesDir();

    static bool DirExists(const std::string& path);
    static Status CreateDir(const std::string& path);  // with missing parents
    // Regular files directly in `dir` (no subfolders, no symbolic links: a link could lead
    // out of the folder), full paths, sorted by name.
    static std::vector<std::string> ListFiles(const std::string& dir);
    static bool FileExists(const std::string& path);  // regular file
    static Result<std::vector<uint8_t>> ReadAll(const std::string& path, size_t maxBytes = size_t(1) << 31);
    // Writes atomically: a temporary file in the same folder (a name that never
    // contains the target's name) is written, synced and renamed over `path`. On failure
    // nothing is left behind.
    static Status WriteAll(const std::string& path, std::span<const uint8_t> data);
    // Like WriteAll, but the name is claimed without ever replacing anything: true when
    // the file was written under `path`, false when something of that name exists already
    // (nothing is written then, and the existing file is untouched). Two writers racing
    // for one name never both win.
    static Result<bool> WriteNew(const std::string& path, std::span<const uint8_t> data);
    static bool Delete(const std::string& path);
    static int64_t FileSize(const std::string& path);  // −1 when missing
    // Removes leftovers of interrupted atomic writes in `dir`; returns how many.
    static int RemoveStaleTemporaries(const std::string& dir);
    static std::string FileName(const std::string& path);
    static std::string Join(const std::string& a, const std::string& b);

private:
    static Result<bool> WriteFile(const std::string& path, std::span<const uint8_t> data, bool noReplace);
};

}  // namespace eng
