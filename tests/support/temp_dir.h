// A fresh folder under the system's temporary folder for one test (or one benchmark),
// removed with everything in it when the object goes, even when a test took away its
// own write permission.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
public:
    // The folder's name starts with "velmora-<label>-".
    explicit TempDir(const std::string& label = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty only when the system could not make a folder (the test then fails on use).
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace testsupport
