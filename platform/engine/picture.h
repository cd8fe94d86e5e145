// A picture file of the user's (a photo picked or handed over) as a texture to show.
#pragma once

#include <string>

#include "platform/base/result.h"
#include "platform/engine/resources.h"

namespace eng {

// Reads and decodes the PNG or JPEG file at `path` (turned upright by its EXIF
// orientation) into a new texture named after the file. The error says which file and
// why: missing, unreadable, not an image, truncated or corrupt, over the pixel limit.
// Only the file's bytes and one full-size picture are held at a time.
Result<TexturePtr> LoadPictureTexture(const std::string& path);

}  // namespace eng
