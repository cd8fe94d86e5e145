// Resources loaded by path and the release of what nothing references any more.
#include "platform/engine/resources.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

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

// The work of a texture made later and who has it: nobody yet, a thread making it, done.
struct Texture::Later {
    enum class State { Waiting, Making, Done };
    std::mutex mu;
    std::condition_variable done;
    State state = State::Waiting;
    std::function<Image()> make;
};

bool Texture::TryMake() const {
    if (!later_) return false;
    {
        std::lock_guard l(later_->mu);
        if (later_->state != Later::State::Waiting) return false;
        later_->state = Later::State::Making;
    }
    Make();
    return true;
}

void Texture::Make() const {
    Image made = later_->make();
    std::lock_guard l(later_->mu);
    // The pixels were fixed when the texture was asked for (its version names them);
    // nobody reads them before Ready() sees the flag below, so this is the one write.
    const_cast<Texture*>(this)->image = std::move(made);
    later_->make = nullptr;  // what it captured (a table it graded) is not kept
    later_->state = Later::State::Done;
    pending_.store(false, std::memory_order_release);
    later_->done.notify_all();
}

void Texture::Finish() const {
    if (!later_ || TryMake()) return;
    std::unique_lock l(later_->mu);
    later_->done.wait(l, [&] { return later_->state == Later::State::Done; });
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
    if (it != Cache().end()) {
        it->second->Ready();  // one asked for with LoadLater is decoded now
        return it->second;
    }
    auto tex = ReadTexture(path, full);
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

namespace {

// The textures made later, in the order they were asked for, and the background threads
// that work through them.
class LaterQueue {
public:
    ~LaterQueue() { Stop(); }

    void Add(const TexturePtr& tex) {
        std::lock_guard l(mu_);
        all_.push_back(tex);
        wake_.notify_one();
    }

    std::vector<TexturePtr> Waiting() {
        std::vector<TexturePtr> out;
        std::lock_guard l(mu_);
        for (const auto& w : all_)
            if (TexturePtr t = w.lock(); t && t->pending()) out.push_back(std::move(t));
        return out;
    }

    void Start(int threads) {
        std::lock_guard l(mu_);
        if (!threads_.empty()) return;
        stop_ = false;
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
    }

    void Stop() {
        {
            std::lock_guard l(mu_);
            stop_ = true;
            wake_.notify_all();
        }
        for (auto& t : threads_) t.join();
        threads_.clear();
    }

private:
    void Work() {
        // Below the frames' threads: a frame that needs one of these textures makes it
        // itself, so the loader only ever uses time the frames leave.
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
        std::unique_lock l(mu_);
        for (;;) {
            wake_.wait(l, [&] { return stop_ || next_ < all_.size(); });
            if (stop_) return;
            TexturePtr tex = all_[next_++].lock();
            if (next_ == all_.size()) {
                // Everything asked for so far was reached: the list starts again empty.
                all_.clear();
                next_ = 0;
            }
            l.unlock();
            if (tex) tex->TryMake();
            tex.reset();
            l.lock();
        }
    }
    std::mutex mu_;
    std::condition_variable wake_;
    std::vector<std::weak_ptr<Texture>> all_;
    size_t next_ = 0;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

LaterQueue& Queue() {
    static LaterQueue queue;
    return queue;
}

}  // namespace

TexturePtr Resources::LoadLater(const std::string& path) {
    const std::string full = FullPath(path);
    if (auto it = Cache().find(full); it != Cache().end()) return it->second;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        Log::Error("Resources: cannot load " + full + ": no such file");
        return nullptr;
    }
    auto tex = std::make_shared<Texture>();
    tex->name = path;
    tex->later_ = std::make_shared<Texture::Later>();
    tex->later_->make = [path, full] {
        auto read = ReadTexture(path, full);
        if (!read) {
            Log::Error(read.error());
            return Image();
        }
        return std::move(read.value()->image);
    };
    tex->pending_.store(true, std::memory_order_release);
    Cache()[full] = tex;
    Queue().Add(tex);
    return tex;
}

TexturePtr Resources::MakeLater(std::string name, int w, int h, std::function<void(Image&)> draw) {
    auto tex = std::make_shared<Texture>();
    tex->name = std::move(name);
    tex->later_ = std::make_shared<Texture::Later>();
    tex->later_->make = [w, h, draw = std::move(draw)] {
        Image img(w, h);
        draw(img);
        return img;
    };
    tex->pending_.store(true, std::memory_order_release);
    Queue().Add(tex);
    return tex;
}

void Resources::FinishAll() {
    const std::vector<TexturePtr> waiting = Queue().Waiting();
    ThreadPool::Shared().ParallelFor(int(waiting.size()), [&](int i, int) { waiting[size_t(i)]->Ready(); });
}

void Resources::StartBackgroundLoading(int threads) { Queue().Start(std::max(1, threads)); }
void Resources::StopBackgroundLoading() { Queue().Stop(); }
int Resources::PendingCount() { return int(Queue().Waiting().size()); }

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
