// Texture::LoadImage: decoding picture bytes into an existing texture.
#include "platform/engine/resources.h"
#include "platform/imaging/codec.h"

namespace eng {

Status Texture::LoadImage(std::span<const uint8_t> bytes) {
    auto decoded = DecodeImage(bytes);
    if (!decoded) return Fail("Texture: " + (name.empty() ? std::string() : name + ": ") + decoded.error());
    image = std::move(decoded).value();
    MarkChanged();
    return Status::Ok();
}

}  // namespace eng
