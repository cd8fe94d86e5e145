// Textures and materials as shared handles, resources loaded by path, and unloading of
// what nothing references any more.
#pragma once

#include <cstdint>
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

    std::string name;
    Image image;  // RGBA8, top row first
    WrapMode wrap = WrapMode::Clamp;
    FilterMode filter = FilterMode::Bilinear;
    // Set by producers that only ever write alpha 255 (camera frames): the renderer then
    // takes the texture as opaque without scanning its pixels.
    bool opaqueHint = false;

    int width() const { return image.width; }
    int height() const { return image.height; }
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
    static uint64_t NextVersion();
    uint64_t version_ = NextVersion();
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
    static MaterialPtr NewMaterial(std::string name, TexturePtr tex = nullptr,
                                   Color color = Color::White());
    // Releases cached resources that nothing else holds; returns how many it freed.
    static int UnloadUnusedAssets();
    static int UnloadCalls();  // how many times UnloadUnusedAssets ran (tests)
    static int CachedCount();
    static void Clear();
};

}  // namespace eng
