// Camera capture sources: the list of devices and one running capture that fills a
// texture. Before its first frame a capture reports a 16 × 16 size (callers wait until
// the height reaches a usable value).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/device.h"
#include "platform/engine/resources.h"

namespace eng {

struct CameraDeviceInfo {
    std::string name;
    bool isFrontFacing = false;
};

class CameraCapture {
public:
    virtual ~CameraCapture() = default;
    virtual void Play() = 0;
    virtual void Pause() = 0;  // keeps the last frame
    virtual void Stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Degrees the picture is turned, as the device reports it.
    virtual int videoRotationAngle() const = 0;
    virtual const std::string& deviceName() const = 0;
    // The texture the frames go into (always the same texture; no allocation per frame
    // once the size is known: its pixels are replaced in place or, for a source that
    // draws ahead on its own thread, swapped with the one other buffer it draws into).
    virtual TexturePtr texture() const = 0;
    // Called once per frame by the camera system: takes the newest frame.
    virtual void Update() = 0;
};

enum class CameraChoice { Auto, Synthetic, V4l2, Image };

struct CameraSystemOptions {
    CameraChoice choice = CameraChoice::Auto;
    std::string imagePath;  // for CameraChoice::Image
    std::optional<std::vector<CameraSpec>> profileCameras;  // from the device profile
};

class CameraSystem {
public:
    static void Configure(CameraSystemOptions options);
    static std::vector<CameraDeviceInfo> Devices();
    // A new capture for the device of that name at the nearest offered size to the
    // requested one; an error (and nothing to show) when the device cannot be opened.
    static Result<std::shared_ptr<CameraCapture>> Open(const std::string& deviceName,
                                                       int requestedWidth, int requestedHeight);
    // Updates every open capture; the engine calls it before each frame.
    static void UpdateAll();
    static void Shutdown();
};

}  // namespace eng
