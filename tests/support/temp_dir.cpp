/*
 * Creates a uniquely named folder for a test and removes it with its contents when the object
 * goes.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>

namespace testsupport {

TempDir::TempDir(const std::string& label) {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("velmora-" + label + "-XXXXXX")).string();
    // mkdtemp writes the final name into the buffer. If it fails, path_ stays empty and the
    // destructor does nothing.
    if (char* p = mkdtemp(tmpl.data())) path_ = p;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    // Tests of unwritable folders take permissions away; give them back so the removal works.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Comes before the increment that opens this folder.
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

}  // namespace testsupport
