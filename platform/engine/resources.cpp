// Resources loaded by path and the release of what nothing references any more.
#include "platform/engine/resources.h"

#include <atomic>
#include <filesystem>
#include <map>

#include "platform/base/log.h"
#include "platform/base/thread_pool.h"
#include "platform/files/files.h"

namespace eng {
namespace {
// Holds the process-wide texture cache and the assets folder that relative paths start from.
// LoadTexture answers from the cache, or reads the file and stores the result; Preload does this
// for many files, decoding through the thread pool and storing on the calling thread.
// UnloadUnusedAssets later drops the entries nothing else holds. The cache has no lock, so calls
// that use it must not overlap.
std::string& AssetsDirRef() {
    static std::string dir = Resources::DefaultAssetsDir();
    return dir;
}
// Keyed by full path, so after SetAssetsDir a relative path leads to a new key, while the old
// entries stay until unloaded or cleared.
std::map<std::string, TexturePtr>& Cache() {
    static std::map<std::string, TexturePtr> cache;
    return cache;
}
int g_unloadCalls = 0;
}  // namespace

uint64_t Texture::NextVersion() {
    static std::atomic<uint64_t> next{1};
    // Preload creates textures inside its parallel loop, hence the atomic; only uniqueness counts,
    // so relaxed order is enough.
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::string Resources::DefaultAssetsDir() {
    // An installed program: bin/velmora with its assets in share/velmora. The build's
    // own programs have no such folder beside them and use the build's assets.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path beside =
            (exe.parent_path() / VELMORA_ASSETS_FROM_BINDIR).lexically_normal();
        if (std::filesystem::is_directory(beside / "luts", ec)) return beside.string();
    }
    return VELMORA_ASSETS_DIR;
}

const std::string& Resources::AssetsDir() { return AssetsDirRef(); }
void Resources::SetAssetsDir(std::string dir) { AssetsDirRef() = std::move(dir); }

namespace {

std::string FullPath(const std::string& path) {
    return (!path.empty() && path[0] == '/') ? path : Resources::AssetsDir() + "/" + path;
}

// Reads and decodes one file; the error names the step that failed.
Result<TexturePtr> ReadTexture(const std::string& path, const std::string& full) {
    auto bytes = Files::ReadAll(full);
    if (!bytes) return Fail("Resources: cannot load " + full + ": " + bytes.error());
    auto tex = std::make_shared<Texture>();
    tex->name = path;
    Status st = tex->LoadImage(bytes.value());
    if (!st) return Fail("Resources: cannot decode " + full + ": " + st.error());
    return tex;
}

}  // namespace

TexturePtr Resources::LoadTexture(const std::string& path) {
    const std::string full = FullPath(path);
    auto it = Cache().find(full);
    if (it != Cache().end()) return it->second;
    auto tex = ReadTexture(path, full);
    // A failure is not cached: the next call tries the file again.
    if (!tex) {
        Log::Error(tex.error());
        return nullptr;
    }
    Cache()[full] = tex.value();
    return tex.value();
}

void Resources::Preload(const std::vector<std::string>& paths) {
    struct Job { const std::string* path; std::string full; Result<TexturePtr> tex = Fail("not read"); };
    std::vector<Job> jobs;
    for (const std::string& p : paths) {
        std::string full = FullPath(p);
        if (!Cache().count(full)) jobs.push_back({&p, std::move(full)});
    }
    // Reading and decoding touch nothing shared; the cache and the log are left to this
    // thread.
    ThreadPool::Shared().ParallelFor(int(jobs.size()), [&](int i, int) {
        // Each index writes only its own job, and the vector no longer grows, so no lock is
        // needed.
        Job& j = jobs[size_t(i)];
        j.tex = ReadTexture(*j.path, j.full);
    });
    // An uncached path listed twice is decoded twice; emplace keeps the first texture.
    for (Job& j : jobs) {
        if (!j.tex) Log::Error(j.tex.error());
        else Cache().emplace(j.full, j.tex.value());
    }
}

MaterialPtr Resources::NewMaterial(std::string name, TexturePtr tex, Color color) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->mainTexture = std::move(tex);
    m->color = color;
    return m;
}

int Resources::UnloadUnusedAssets() {
    ++g_unloadCalls;
    int freed = 0;
    for (auto it = Cache().begin(); it != Cache().end();) {
        // A count of 1 is the cache's own reference; a texture that a live material holds has at
        // least 2 and stays.
        if (it->second.use_count() == 1) {
            it = Cache().erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    return freed;
}

int Resources::UnloadCalls() { return g_unloadCalls; }
int Resources::CachedCount() { return int(Cache().size()); }
// Textures held elsewhere live on, but loading their path again makes a second copy.
void Resources::Clear() { Cache().clear(); }

}  // namespace eng
