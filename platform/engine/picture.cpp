// Picture files as textures.
#include "platform/engine/picture.h"

#include "platform/engine/engine.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"

namespace eng {

namespace {
// A JPEG of 100 megapixels stays far below this; anything larger is not a picture to open.
constexpr size_t kMaxFileBytes = size_t(512) << 20;
}  // namespace

Result<TexturePtr> LoadPictureTexture(const std::string& path) {
    if (path.empty()) return Fail("Picture: no file given");
    if (Files::DirExists(path)) return Fail("Picture: " + path + " is a folder, not a picture");
    if (!Files::FileExists(path)) return Fail("Picture: " + path + " does not exist");
    ImageFormat format = ImageFormat::Unknown;
    Result<Image> decoded = Fail("");
    {
        // The file's bytes go as soon as the pixels are there.
        auto bytes = Files::ReadAll(path, kMaxFileBytes);
        if (!bytes) return Fail("Picture: cannot read " + path + ": " + bytes.error());
        format = SniffFormat(bytes.value());
        decoded = DecodeImage(bytes.value());
    }
    if (!decoded) return Fail("Picture: cannot open " + path + ": " + decoded.error());
    auto tex = std::make_shared<Texture>(std::move(decoded).value());
    tex->name = path;
    // A JPEG has no transparency: the renderer need not look for any.
    tex->opaqueHint = format == ImageFormat::Jpeg;
    return tex;
}

PictureLoader::PictureLoader(Decoder decoder) : decoder_(std::move(decoder)) {}

PictureLoader::~PictureLoader() {
    {
        std::lock_guard lock(mu_);
        stop_ = true;
        requested_ = next_ = 0;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PictureLoader::Request(const std::string& path) {
    std::optional<Result<TexturePtr>> stale;  // released outside the lock
    {
        std::lock_guard lock(mu_);
        requested_ = next_ = ++tickets_;
        path_ = pendingPath_ = path;
        stale.swap(result_);
        finished_ = 0;
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    }
    wake_.notify_one();
}

void PictureLoader::Cancel() {
    std::optional<Result<TexturePtr>> stale;
    {
        std::lock_guard lock(mu_);
        requested_ = next_ = 0;
        pendingPath_.clear();
        stale.swap(result_);
        finished_ = 0;
    }
    done_.notify_all();
}

bool PictureLoader::pending() const {
    std::lock_guard lock(mu_);
    return requested_ != 0;
}

std::string PictureLoader::pendingPath() const {
    std::lock_guard lock(mu_);
    return pendingPath_;
}

void PictureLoader::Wait() {
    std::unique_lock lock(mu_);
    done_.wait(lock, [&] { return requested_ == 0 || finished_ == requested_; });
}

std::optional<Result<TexturePtr>> PictureLoader::Take() {
    std::unique_lock lock(mu_);
    if (requested_ == 0) return std::nullopt;
    // Under a fixed clock frames stand for game time, not wall time: the picture is there
    // at the first look, as it would be on a machine fast enough.
    if (Engine::Exists() && Engine::Get().config().fixedClock)
        done_.wait(lock, [&] { return requested_ == 0 || finished_ == requested_; });
    if (requested_ == 0 || finished_ != requested_) return std::nullopt;
    std::optional<Result<TexturePtr>> out;
    out.swap(result_);
    requested_ = finished_ = 0;
    pendingPath_.clear();
    return out;
}

void PictureLoader::Loop() {
    std::unique_lock lock(mu_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || next_ != 0; });
        if (stop_) return;
        const uint64_t ticket = next_;
        const std::string path = path_;
        next_ = 0;
        lock.unlock();
        Result<TexturePtr> decoded = decoder_(path);
        lock.lock();
        if (ticket != requested_) {
            // Cancelled or replaced meanwhile: dropped, and its memory freed unlocked.
            lock.unlock();
            decoded = Fail("");
            lock.lock();
            continue;
        }
        result_.emplace(std::move(decoded));
        finished_ = ticket;
        done_.notify_all();
    }
}

}  // namespace eng
