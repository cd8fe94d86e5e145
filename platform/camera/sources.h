// The capture sources behind CameraSystem (synthetic scene, V4L2 webcam, still image)
// and the pieces they share: the base capture that owns the texture and the playing
// state, the nearest-size choice and the V4L2 device scan. Internal to platform/camera.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/result.h"
#include "platform/camera/capture.h"
#include "platform/device/device.h"

namespace eng::camera {

// Frame height of a device that only ever delivers tiny frames.
inline constexpr int kTinyFrameHeight = 40;
// Size a capture reports before its first frame.
inline constexpr int kPlaceholderSize = 16;

using Size = std::pair<int, int>;

// The offered size closest to the request. Closeness is the difference in pixel count
// |w·h − W·H| (so a portrait request such as 1080 × 1920 matches a landscape sensor
// mode 1920 × 1080 exactly); ties go to the size whose aspect ratio is closer to the
// request's, in either orientation, then to the earlier one in the list. An empty list
// gives the request itself.
Size NearestSize(const std::vector<Size>& offered, int requestedWidth, int requestedHeight);

// The frame size a tinyFrames device delivers for a chosen size: 40 pixels tall, the
// width scaled to keep the proportions (at least 1).
Size TinySize(Size chosen);

// Common state of every capture: name, rotation, the texture (16 × 16 until the first
// frame), and the playing flag. Subclasses deliver frames in Update().
class CaptureBase : public CameraCapture {
public:
    CaptureBase(std::string name, int rotation);

    bool isPlaying() const override { return playing_; }
    int width() const override { return texture_->width(); }
    int height() const override { return texture_->height(); }
    int videoRotationAngle() const override { return rotation_; }
    const std::string& deviceName() const override { return name_; }
    TexturePtr texture() const override { return texture_; }

    // Frames per second the source delivers at most; 0 = whenever Update finds a frame
    // (a webcam's own thread sets its pace).
    virtual double FramesPerSecond() const { return 0; }
    // Update, paced to FramesPerSecond() on the clock `now` (seconds): a source that
    // draws its frames itself gets one at a real camera's rate, not one per engine frame.
    void UpdatePaced(double now);

protected:
    // Sizes the texture for frames of w × h (allocates only when the size changes).
    uint8_t* FrameBuffer(int w, int h);
    // Marks a delivered frame: bumps the texture version. `opaque`: every pixel of the
    // frame has alpha 255, so the renderer need not scan it.
    void FrameDelivered(bool opaque = false) {
        texture_->opaqueHint = opaque;
        texture_->MarkChanged();
    }

    std::string name_;
    int rotation_ = 0;
    bool playing_ = false;
    TexturePtr texture_;

private:
    bool paced_ = false;
    double nextDue_ = 0;
};

// Frames per second of the synthetic camera, as a common webcam delivers.
inline constexpr double kSyntheticFramesPerSecond = 30;

// Synthetic camera: a moving, photo-like scene drawn procedurally. `frontFacing`
// picks the selfie variant of the scene (a face close up). Frame n is a pure function
// of n, the size and the variant; the first frame delivered is `firstFrame`.
std::shared_ptr<CaptureBase> MakeSyntheticCapture(const CameraSpec& spec, Size size, int64_t firstFrame = 0);

// Still photo from a PNG or JPEG file, at its own size.
Result<std::shared_ptr<CaptureBase>> MakeImageCapture(const CameraSpec& spec, const std::string& path);

// V4L2 webcam through libv4l2 (frames converted to RGB24 by the library).
Result<std::shared_ptr<CaptureBase>> MakeV4l2Capture(const CameraSpec& spec, const std::string& devicePath,
                                                     int requestedWidth, int requestedHeight);
// True when `capture` is a V4L2 capture holding `devicePath` open.
bool V4l2HoldsDevice(const CameraCapture& capture, const std::string& devicePath);

struct V4l2Device {
    std::string path;  // "/dev/videoN"
    std::string card;  // the driver's name for the device
};
// Video capture devices among /dev/video*, in numeric order.
std::vector<V4l2Device> ScanV4l2Devices();
// The cameras those devices offer: named by their card (numbered when two share one),
// front-facing (a desktop webcam faces its user, so its picture is mirrored as a phone's
// front camera is), upright.
std::vector<CameraSpec> WebcamSpecsFor(const std::vector<V4l2Device>& devices);

}  // namespace eng::camera
