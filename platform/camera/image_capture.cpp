// Still-image camera: a PNG or JPEG photo shown as the camera picture, at its own
// size (a tinyFrames device shrinks it to 40 rows). The picture is decoded when the
// capture opens and copied into the texture on the first update after Play.
#include "platform/base/log.h"
#include "platform/camera/sources.h"
#include "platform/imaging/codec.h"

#include <cstring>

namespace eng::camera {
namespace {

class ImageCapture final : public CaptureBase {
public:
    ImageCapture(const CameraSpec& spec, Image picture, bool tiny)
        : CaptureBase(spec.name, spec.rotation), picture_(std::move(picture)), tiny_(tiny) {}

    void Play() override {
        if (!playing_) pending_ = true;
        playing_ = true;
    }
    void Pause() override { playing_ = false; }
    void Stop() override { playing_ = false; }

    void Update() override {
        if (!playing_ || !pending_) return;
        pending_ = false;
        const Size size = tiny_ ? TinySize({picture_.width, picture_.height}) : Size{picture_.width, picture_.height};
        uint8_t* out = FrameBuffer(size.first, size.second);
        if (size.first == picture_.width && size.second == picture_.height) {
            std::memcpy(out, picture_.pixels.data(), picture_.pixels.size());
        } else {
            // Nearest-neighbour shrink.
            for (int y = 0; y < size.second; ++y) {
                const int sy = int(int64_t(y) * picture_.height / size.second);
                for (int x = 0; x < size.first; ++x) {
                    const int sx = int(int64_t(x) * picture_.width / size.first);
                    std::memcpy(out + (size_t(y) * size_t(size.first) + size_t(x)) * 4, picture_.at(sx, sy), 4);
                }
            }
        }
        FrameDelivered();
    }

private:
    Image picture_;
    bool tiny_;
    bool pending_ = false;
};

}  // namespace

Result<std::shared_ptr<CaptureBase>> MakeImageCapture(const CameraSpec& spec, const std::string& path) {
    if (path.empty()) return Fail("Camera: " + spec.name + " has no picture file");
    auto img = LoadImageFile(path);
    if (!img.ok()) return Fail("Camera: " + spec.name + " cannot show " + path + ": " + img.error());
    if (img->empty()) return Fail("Camera: " + spec.name + " cannot show " + path + ": empty picture");
    return std::shared_ptr<CaptureBase>(std::make_shared<ImageCapture>(spec, std::move(img).value(), spec.tinyFrames));
}

}  // namespace eng::camera
