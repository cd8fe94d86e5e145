// Textures and materials as shared handles, resources loaded by path, and unloading of
// what nothing references any more.
//
// Start-up makes only what the first screen shows: the other pictures (effect tables,
// overlays, other screens' looks) are textures made later, whose pixels a background
// loader makes after the first frame, or the first reader makes on its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/image.h"
#include "platform/base/math.h"
#include "platform/base/result.h"

namespace eng {

enum class WrapMode { Clamp, Repeat, Mirror };
enum class FilterMode { Point, Bilinear };

class Texture {
public:
    Texture() = default;
    Texture(int w, int h) : image(w, h) {}
    explicit Texture(Image img) : image(std::move(img)) {}
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::string name;
    Image image;  // RGBA8, top row first
    WrapMode wrap = WrapMode::Clamp;
    FilterMode filter = FilterMode::Bilinear;
    // Set by producers that only ever write alpha 255 (camera frames): the renderer then
    // takes the texture as opaque without scanning its pixels.
    bool opaqueHint = false;

    // The picture's size (a texture made later is finished first).
    int width() const { Ready(); return image.width; }
    int height() const { Ready(); return image.height; }

    // Makes sure the pixels are in place. A texture made later (Resources::LoadLater,
    // Resources::MakeLater) gets them here: made on this thread when no loader has begun
    // it, else waited for. Whoever reads `image` of such a texture calls this first; once
    // the pixels are in place it is one atomic read. Safe on any thread.
    void Ready() const {
        if (pending_.load(std::memory_order_acquire)) Finish();
    }
    // True while a texture made later still waits for its pixels.
    bool pending() const { return pending_.load(std::memory_order_acquire); }
    // Makes the pixels on this thread when no thread has begun them; false when they are
    // in place or being made elsewhere (a loader moves on to the next texture).
    bool TryMake() const;
    // Changes whenever the pixels change, so caches can tell. Versions are unique across
    // all textures of the process: two textures (or one texture at two moments) with the
    // same version hold the same pixels, so a version alone identifies a picture even
    // after the texture that had it is gone.
    uint64_t version() const { return version_; }
    void MarkChanged() { version_ = NextVersion(); }

    // Decodes PNG or JPEG bytes into this texture, which takes the picture's size.
    // On failure the texture keeps its content and the error names the cause.
    Status LoadImage(std::span<const uint8_t> bytes);

private:
    friend class Resources;
    struct Later;
    static uint64_t NextVersion();
    void Finish() const;
    void Make() const;
    uint64_t version_ = NextVersion();
    // A texture made later is given its version when it is created: the version names
    // the pixels it will have, which nobody can see before Ready().
    mutable std::atomic<bool> pending_{false};
    std::shared_ptr<Later> later_;
};
using TexturePtr = std::shared_ptr<Texture>;

class Material {
public:
    std::string name;
    TexturePtr mainTexture;
    Color color = Color::White();
    Vec2 textureScale{1, 1};
    Vec2 textureOffset{0, 0};
};
using MaterialPtr = std::shared_ptr<Material>;

class Resources {
public:
    // The folder that holds the generated assets (LUTs, overlays, sounds, looks).
    static const std::string& AssetsDir();
    static void SetAssetsDir(std::string dir);
    // Where an installed program's assets are (share/velmora beside its bin folder),
    // else the build's assets folder.
    static std::string DefaultAssetsDir();
    // Loads an image asset by its path relative to the assets folder ("luts/lut_01.png")
    // or by an absolute path; cached until UnloadUnusedAssets finds it unreferenced.
    // A missing or broken file logs an error and gives nullptr.
    static TexturePtr LoadTexture(const std::string& path);
    // Reads and decodes the pictures not cached yet on all cores and caches them, so the
    // LoadTexture calls that follow find them (a failure is logged here, as there).
    static void Preload(const std::vector<std::string>& paths);

    // Like LoadTexture, but the picture is decoded later (see Texture::Ready); cached the
    // same way, so LoadTexture and LoadLater of one path give one texture. A missing
    // file gives nullptr at once; a file that cannot be decoded logs an error when it is
    // made and leaves the texture empty.
    static TexturePtr LoadLater(const std::string& path);
    // A texture of w × h whose pixels `draw` makes later, into an image of that size
    // (zeroed). `draw` runs once, on whichever thread finishes the texture, so it touches
    // nothing but what it captured (and other textures, through Ready()).
    static TexturePtr MakeLater(std::string name, int w, int h, std::function<void(Image&)> draw);
    // Every texture made later, still waiting, is finished now on all cores (the eager
    // start: every asset decoded before the first frame).
    static void FinishAll();
    // Starts `threads` background threads (at a low priority, so frames keep their pace)
    // that finish the waiting textures in the order they were asked for, and those asked
    // for later; Stop ends them (what they did not reach stays to be made by its reader).
    static void StartBackgroundLoading(int threads);
    static void StopBackgroundLoading();
    // How many textures made later still wait for a thread to begin them (tests,
    // diagnostics).
    static int PendingCount();
    static MaterialPtr NewMaterial(std::string name, TexturePtr tex = nullptr,
                                   Color color = Color::White());
    // Releases cached resources that nothing else holds; returns how many it freed.
    static int UnloadUnusedAssets();
    static int UnloadCalls();  // how many times UnloadUnusedAssets ran (tests)
    static int CachedCount();
    static void Clear();
};

}  // namespace eng
