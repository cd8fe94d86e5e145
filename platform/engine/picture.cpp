// Picture files as textures.
#include "platform/engine/picture.h"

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

}  // namespace eng
