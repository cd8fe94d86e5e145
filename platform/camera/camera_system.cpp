// CameraSystem: which capture devices exist (the device profile's list, webcams, the
// synthetic pair or a still image), opening one at the nearest offered size, and the
// per-frame update of every open capture.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/base/log.h"
#include "platform/camera/capture.h"
#include "platform/camera/sources.h"
#include "platform/engine/time.h"

namespace eng {
namespace camera {

// Pixel count decides and aspect only breaks exact ties; after that the earlier entry wins. A
// request for 1280 × 960 (1228800 pixels) among 1920 × 1080, 1280 × 720 and 640 × 480 gives
// differences of 844800, 307200 and 921600, so 1280 × 720 is chosen although 640 × 480 has the
// requested shape.
Size NearestSize(const std::vector<Size>& offered, int requestedWidth, int requestedHeight) {
    // The request comes back unchecked, even when zero or negative, so callers must test the
    // result as OpenSpec does.
    if (offered.empty()) return {requestedWidth, requestedHeight};
    const int64_t want = int64_t(std::max(requestedWidth, 0)) * std::max(requestedHeight, 0);
    // Aspect mismatch, orientation-free: the ratio of long to short side.
    auto longShort = [](int w, int h) {
        // Raising sides to 1 avoids a division by zero. 720 × 1280 and 1280 × 720 both give about
        // 1.78.
        const double a = std::max(w, 1), b = std::max(h, 1);
        return std::max(a, b) / std::min(a, b);
    };
    const double wantAspect = longShort(requestedWidth, requestedHeight);
    size_t best = 0;
    // Negative means that no usable entry was found yet; real differences are never below 0.
    int64_t bestDiff = -1;
    double bestAspect = 0;
    for (size_t i = 0; i < offered.size(); ++i) {
        const auto [w, h] = offered[i];
        if (w <= 0 || h <= 0) continue;
        const int64_t diff = std::llabs(int64_t(w) * h - want);
        const double aspect = std::fabs(longShort(w, h) - wantAspect);
        if (bestDiff < 0 || diff < bestDiff || (diff == bestDiff && aspect < bestAspect)) {
            best = i;
            bestDiff = diff;
            bestAspect = aspect;
        }
    }
    if (bestDiff < 0) return {requestedWidth, requestedHeight};
    return offered[best];
}

// Keeps the aspect at the fixed tiny height. The width rounds down but stays at least 1, and the
// product is taken in 64 bits so that it cannot overflow.
Size TinySize(Size chosen) {
    const int w = std::max(chosen.first, 1), h = std::max(chosen.second, 1);
    return {std::max(1, int(int64_t(w) * kTinyFrameHeight / h)), kTinyFrameHeight};
}

// The texture exists from the start, opaque black at placeholder size, so callers can bind it
// before a frame arrives.
CaptureBase::CaptureBase(std::string name, int rotation)
    : name_(std::move(name)), rotation_(rotation),
      texture_(std::make_shared<Texture>(kPlaceholderSize, kPlaceholderSize)) {
    texture_->name = "Camera: " + name_;
    texture_->image.Fill(0, 0, 0, 255);
}

// Resizes only when the size changes, and inside the same Texture object, so holders of the
// texture see the new frames. Fetch the pointer again for each frame, since a resize may move the
// pixels.
uint8_t* CaptureBase::FrameBuffer(int w, int h) {
    Image& img = texture_->image;
    if (img.width != w || img.height != h) img.Resize(w, h);
    return img.pixels.data();
}

// Limits Update to the source's own rate; a rate of 0 or less updates on every call. At 25 fps
// (period 40 ms) with calls every 16 ms, the first call runs at 0, those at 16 and 32 return, and
// 48 runs. The next due time is then 80, not 88, so late calls do not lower the average rate.
void CaptureBase::UpdatePaced(double now) {
    const double fps = FramesPerSecond();
    if (fps > 0) {
        const double period = 1.0 / fps;
        // A clock that went back (a new engine) starts the pace again.
        if (paced_ && now + 1e-9 < nextDue_ && now > nextDue_ - 2 * period) return;
        // The next frame is due one period after this one was; a source that fell behind
        // starts counting again from now.
        nextDue_ = paced_ && now < nextDue_ + period ? nextDue_ + period : now + period;
        paced_ = true;
    }
    Update();
}

// The names made here are the keys that Open looks up. Three devices with the card name "Cam"
// become "Cam", "Cam #2" and "Cam #3" in list order, so a name can move to another device when
// that order changes.
std::vector<CameraSpec> WebcamSpecsFor(const std::vector<V4l2Device>& devices) {
    std::vector<CameraSpec> out;
    std::map<std::string, int> seen;
    for (const auto& dev : devices) {
        CameraSpec spec;
        spec.name = dev.card.empty() ? dev.path : dev.card;
        // Two webcams of one model share a card name; names must tell them apart.
        const int same = ++seen[spec.name];
        if (same > 1) spec.name += " #" + std::to_string(same);
        // A desktop webcam faces its user: shown mirrored, as a front camera. A device
        // profile that lists the cameras says otherwise where it needs to.
        spec.frontFacing = true;
        spec.rotation = 0;
        // OpenSpec and Open both test for this prefix and cut off its 5 characters to get the
        // path; change all three together.
        spec.source = "v4l2:" + dev.path;
        out.push_back(std::move(spec));
    }
    return out;
}

}  // namespace camera

namespace {

using camera::Size;

// OpenSpec falls back to the first entry, so the list must not be empty and must start with a
// usable size.
const std::vector<Size> kDefaultSizes = {{1920, 1080}, {1280, 720}, {640, 480}};

// mu guards both options and open. The weak pointers leave ownership with the callers: a capture
// dies when its last user drops it, and its expired entry is removed by a later Open or UpdateAll.
struct SystemState {
    std::mutex mu;
    CameraSystemOptions options;
    std::vector<std::weak_ptr<camera::CaptureBase>> open;
};

SystemState& State() {
    static SystemState s;
    return s;
}

std::vector<CameraSpec> SyntheticPair() {
    CameraSpec rear;
    rear.name = "Rear camera";
    rear.frontFacing = false;
    rear.sizes = kDefaultSizes;
    rear.rotation = 90;
    rear.source = "synthetic";
    CameraSpec front = rear;
    front.name = "Front camera";
    front.frontFacing = true;
    return {rear, front};
}

// Scans again on each call, so the result follows devices being plugged in or removed.
std::vector<CameraSpec> WebcamSpecs() { return camera::WebcamSpecsFor(camera::ScanV4l2Devices()); }

// A profile list overrides the choice even when it is empty, which then means no cameras at all.
// Without one, Auto falls back to the synthetic pair only when the scan finds no webcam.
std::vector<CameraSpec> CurrentSpecs(const CameraSystemOptions& o) {
    if (o.profileCameras) {
        std::vector<CameraSpec> specs = *o.profileCameras;
        for (auto& s : specs) {
            if (s.source.empty()) s.source = "synthetic";
            // Only synthetic entries get default sizes; the other kinds keep an empty list.
            if (s.source == "synthetic" && s.sizes.empty()) s.sizes = kDefaultSizes;
        }
        return specs;
    }
    switch (o.choice) {
        case CameraChoice::Synthetic:
            return SyntheticPair();
        case CameraChoice::V4l2:
            return WebcamSpecs();
        case CameraChoice::Image: {
            CameraSpec img;
            img.name = "Image";
            img.rotation = 0;
            img.source = "image:" + o.imagePath;
            return {img};
        }
        case CameraChoice::Auto:
        default: {
            auto cams = WebcamSpecs();
            return cams.empty() ? SyntheticPair() : cams;
        }
    }
}

// The source string selects the kind of capture. Only the synthetic branch settles the size here;
// the webcam branch passes the request on, and the image branch ignores it.
Result<std::shared_ptr<camera::CaptureBase>> OpenSpec(const CameraSpec& spec, int w, int h) {
    const std::string& src = spec.source;
    if (src == "synthetic") {
        Size size = camera::NearestSize(spec.sizes, w, h);
        // Reached when neither the offered list nor the request holds a usable size.
        if (size.first <= 0 || size.second <= 0) size = kDefaultSizes.front();
        // Shrinking comes last, so the tiny frame keeps the aspect of the size that was chosen.
        if (spec.tinyFrames) size = camera::TinySize(size);
        return camera::MakeSyntheticCapture(spec, size);
    }
    if (src.rfind("image:", 0) == 0) return camera::MakeImageCapture(spec, src.substr(6));
    if (src.rfind("v4l2:", 0) == 0) return camera::MakeV4l2Capture(spec, src.substr(5), w, h);
    return Fail("Camera: " + spec.name + " has an unknown source '" + src + "'");
}

}  // namespace

// Takes effect at the next Devices or Open; captures already open are not touched.
void CameraSystem::Configure(CameraSystemOptions options) {
    auto& s = State();
    std::lock_guard lock(s.mu);
    s.options = std::move(options);
}

std::vector<CameraDeviceInfo> CameraSystem::Devices() {
    CameraSystemOptions options;
    {
        auto& s = State();
        std::lock_guard lock(s.mu);
        // Copied so that the lock is released before CurrentSpecs, which may scan the hardware;
        // other threads need not wait for that.
        options = s.options;
    }
    std::vector<CameraDeviceInfo> out;
    for (const auto& spec : CurrentSpecs(options)) out.push_back({spec.name, spec.frontFacing});
    return out;
}

// Builds the device list anew, so a name from an earlier Devices call fails if its device has gone
// since. When names repeat in a profile, the first entry wins.
Result<std::shared_ptr<CameraCapture>> CameraSystem::Open(const std::string& deviceName,
                                                          int requestedWidth, int requestedHeight) {
    auto& s = State();
    CameraSystemOptions options;
    {
        std::lock_guard lock(s.mu);
        options = s.options;
    }
    const auto specs = CurrentSpecs(options);
    auto it = std::find_if(specs.begin(), specs.end(),
                           [&](const CameraSpec& c) { return c.name == deviceName; });
    if (it == specs.end()) return Fail("Camera: no capture device named '" + deviceName + "'");
    const CameraSpec& spec = *it;
    if (spec.failsToOpen) return Fail("Camera: " + spec.name + " failed to open");

    // A webcam serves one capture at a time: an older capture of the same device lets go.
    if (spec.source.rfind("v4l2:", 0) == 0) {
        const std::string path = spec.source.substr(5);
        // Strong references keep these captures alive once the lock is released, so Stop runs
        // without holding it.
        std::vector<std::shared_ptr<camera::CaptureBase>> holders;
        {
            std::lock_guard lock(s.mu);
            for (auto& w : s.open)
                if (auto c = w.lock(); c && camera::V4l2HoldsDevice(*c, path)) holders.push_back(c);
        }
        for (auto& c : holders) c->Stop();
    }

    // Must follow the stops above, which free the device. If opening fails, the older captures
    // stay stopped.
    auto made = OpenSpec(spec, requestedWidth, requestedHeight);
    if (!made.ok()) return Fail(made.error());
    std::shared_ptr<camera::CaptureBase> cap = std::move(made).value();
    {
        std::lock_guard lock(s.mu);
        std::erase_if(s.open, [](const auto& w) { return w.expired(); });
        s.open.push_back(cap);
    }
    Log::Info("Camera: opened " + spec.name);
    return std::shared_ptr<CameraCapture>(std::move(cap));
}

// Collects strong references under the lock and updates outside it, so a capture whose owner drops
// it meanwhile survives until its update is done. Its destructor may then run on this thread.
void CameraSystem::UpdateAll() {
    auto& s = State();
    std::vector<std::shared_ptr<camera::CaptureBase>> live;
    {
        std::lock_guard lock(s.mu);
        std::erase_if(s.open, [](const auto& w) { return w.expired(); });
        for (auto& w : s.open)
            if (auto c = w.lock()) live.push_back(std::move(c));
    }
    // One reading for all, so every capture is paced against the same instant.
    const double now = Time::Realtime();
    for (auto& c : live) c->UpdatePaced(now);
}

// Stops the captures that callers still hold, but the objects live on until released. The options
// return to their defaults, so Configure must be called again before a profile or an image
// applies.
void CameraSystem::Shutdown() {
    auto& s = State();
    std::vector<std::shared_ptr<camera::CaptureBase>> live;
    {
        std::lock_guard lock(s.mu);
        for (auto& w : s.open)
            if (auto c = w.lock()) live.push_back(std::move(c));
        s.open.clear();
        s.options = CameraSystemOptions{};
    }
    for (auto& c : live) c->Stop();
}

}  // namespace eng
