// V4L2 webcams through libv4l2: the device scan (video capture nodes among /dev/video*)
// and a streaming capture. libv4l2 converts the camera's own formats (YUYV, MJPEG, …)
// to RGB24; a background thread dequeues mmap buffers into a triple buffer (write,
// ready, read) so neither side waits for the other, and Update copies the newest
// complete frame into the texture. A device that fails or disappears mid-run ends the
// capture with a log line; nothing else notices.
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/base/log.h"
#include "platform/camera/sources.h"

namespace eng::camera {
namespace {

// Repeats the call while a signal interrupts it. Any other failure comes back as -1 with errno
// still set, which the callers read for their message or to recognise EAGAIN.
int Xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = v4l2_ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

// Reads errno at the moment it is called, so it belongs directly after the failing call.
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// With V4L2_CAP_DEVICE_CAPS set, `capabilities` covers the whole physical device and `device_caps`
// just the opened node. A webcam's metadata node would otherwise pass for a capture node.
uint32_t DeviceCaps(const v4l2_capability& cap) {
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

class V4l2Capture final : public CaptureBase {
public:
    V4l2Capture(const CameraSpec& spec, std::string path, int reqW, int reqH)
        : CaptureBase(spec.name, spec.rotation), path_(std::move(path)), offered_(spec.sizes),
          reqW_(reqW), reqH_(reqH), tiny_(spec.tinyFrames) {}
    // The streaming thread uses this object's members, so it has to be joined before they are
    // destroyed.
    ~V4l2Capture() override { Stop(); }

    Status OpenDevice() {
        // Non-blocking, so that VIDIOC_DQBUF returns EAGAIN instead of holding the thread in a
        // call where it cannot see `run_` change.
        fd_ = v4l2_open(path_.c_str(), O_RDWR | O_NONBLOCK);
        if (fd_ < 0) return Fail("Camera: cannot open " + path_ + ": " + std::strerror(errno));
        Status s = Configure();
        // Configure can fail halfway, with some buffers mapped already; closing releases those and
        // sets `fd_` back to -1.
        if (!s.ok()) CloseDevice();
        return s;
    }

    // A paused capture keeps its descriptor open and still holds the device; a stopped one does
    // not.
    bool Holds(const std::string& path) const { return fd_ >= 0 && path == path_; }

    // Works from both idle states: after Pause the device is still configured and only streaming
    // restarts, after Stop or a failure it is opened and configured again. Errors are logged, and
    // `playing_` then stays false.
    void Play() override {
        if (playing_) return;
        if (fd_ < 0) {
            if (Status s = OpenDevice(); !s.ok()) {
                Log::Error("Camera: " + name_ + " stopped: " + s.error());
                return;
            }
        }
        if (Status s = StartStreaming(); !s.ok()) {
            Log::Error("Camera: " + name_ + " stopped: " + s.error());
            CloseDevice();
            return;
        }
        playing_ = true;
    }

    void Pause() override {
        StopStreaming();
        playing_ = false;
    }

    // The thread is joined before the device is closed, because Loop reads the mapped buffers and
    // `fd_` without a lock.
    void Stop() override {
        StopStreaming();
        CloseDevice();
        playing_ = false;
    }

    void Update() override {
        // The acquire load pairs with the release store in Fault. Cleanup happens here because the
        // streaming thread cannot join itself.
        if (failed_.load(std::memory_order_acquire)) {
            std::string why;
            {
                std::lock_guard lock(mu_);
                why = failure_;
            }
            Log::Error("Camera: " + name_ + " stopped: " + why);
            Stop();
            failed_ = false;
            return;
        }
        if (!playing_) return;
        bool got = false;
        {
            // Swapping vectors exchanges only their pointers, so the lock is held briefly. The old
            // front buffer becomes `ready_` and is reused by the thread; clearing `fresh_` keeps
            // the same frame from being copied twice.
            std::lock_guard lock(mu_);
            if (fresh_) {
                std::swap(ready_, front_);
                fresh_ = false;
                got = true;
            }
        }
        if (got) CopyFrame();
    }

private:
    // The order matters: the format decides how large the buffers are, so it is settled before
    // they are requested and mapped.
    Status Configure() {
        v4l2_capability cap{};
        if (Xioctl(fd_, VIDIOC_QUERYCAP, &cap) < 0)
            return Fail("Camera: " + path_ + " is not a video device (" + ErrnoText("VIDIOC_QUERYCAP") + ")");
        const uint32_t caps = DeviceCaps(cap);
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) return Fail("Camera: " + path_ + " cannot capture video");
        if (!(caps & V4L2_CAP_STREAMING)) return Fail("Camera: " + path_ + " cannot stream");

        // Sizes from the spec take precedence; the device is asked only when there are none.
        const Size size = NearestSize(offered_.empty() ? FrameSizes() : offered_, reqW_, reqH_);
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = uint32_t(std::max(size.first, 1));
        fmt.fmt.pix.height = uint32_t(std::max(size.second, 1));
        fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        fmt.fmt.pix.field = V4L2_FIELD_NONE;
        // The driver may change the requested size and format and writes back what it chose, so
        // everything below uses the returned values.
        if (Xioctl(fd_, VIDIOC_S_FMT, &fmt) < 0) return Fail("Camera: " + path_ + ": " + ErrnoText("VIDIOC_S_FMT"));
        if (fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24)
            return Fail("Camera: " + path_ + " offers no RGB frames");
        fw_ = int(fmt.fmt.pix.width);
        fh_ = int(fmt.fmt.pix.height);
        if (fw_ <= 0 || fh_ <= 0 || fw_ > 16384 || fh_ > 16384)
            return Fail("Camera: " + path_ + " reports a frame size of " + std::to_string(fw_) + "x" + std::to_string(fh_));
        // Rows may be padded. At 640 pixels a row needs 1920 bytes; if the driver reports 2048,
        // the stride is 2048 and 480 rows take 983040 bytes. A reported 0 gives 1920.
        stride_ = std::max(size_t(fmt.fmt.pix.bytesperline), size_t(fw_) * 3);
        frameBytes_ = stride_ * size_t(fh_);
        // All three have the same size, so whichever one a swap turns into `back_` can take a full
        // frame.
        for (auto* b : {&back_, &ready_, &front_}) b->assign(frameBytes_, 0);

        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (Xioctl(fd_, VIDIOC_REQBUFS, &req) < 0) return Fail("Camera: " + path_ + ": " + ErrnoText("VIDIOC_REQBUFS"));
        // The driver may grant a different count than requested. With two, it can fill one while
        // the other is being copied.
        if (req.count < 2) return Fail("Camera: " + path_ + " gave too few buffers");
        for (uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (Xioctl(fd_, VIDIOC_QUERYBUF, &buf) < 0) return Fail("Camera: " + path_ + ": " + ErrnoText("VIDIOC_QUERYBUF"));
            void* p = v4l2_mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
            if (p == MAP_FAILED) return Fail("Camera: " + path_ + ": " + ErrnoText("mmap"));
            // Only successful mappings are recorded, so CloseDevice unmaps exactly what exists.
            buffers_.push_back({p, buf.length});
        }
        Log::Info("Camera: " + name_ + " streams " + std::to_string(fw_) + "x" + std::to_string(fh_) + " from " + path_);
        return Status::Ok();
    }

    // Discrete sizes the device offers as RGB24 (libv4l2 lists its converted formats).
    std::vector<Size> FrameSizes() const {
        std::vector<Size> out;
        // The enumeration normally ends with an error past the last index; the limit of 64 ends it
        // for a driver that never reports one.
        for (uint32_t i = 0; i < 64; ++i) {
            v4l2_frmsizeenum e{};
            e.index = i;
            e.pixel_format = V4L2_PIX_FMT_RGB24;
            if (Xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &e) < 0) break;
            if (e.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;  // ranges: the driver adjusts the request
            out.push_back({int(e.discrete.width), int(e.discrete.height)});
        }
        return out;
    }

    // Does nothing when already closed, so Stop may run repeatedly. The mappings go first, then a
    // request for zero buffers frees the driver's side.
    void CloseDevice() {
        if (fd_ < 0) return;
        for (auto& b : buffers_) v4l2_munmap(b.start, b.length);
        buffers_.clear();
        v4l2_requestbuffers req{};
        req.count = 0;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        Xioctl(fd_, VIDIOC_REQBUFS, &req);
        v4l2_close(fd_);
        fd_ = -1;
    }

    // Every buffer is queued before STREAMON, so the driver has somewhere to put the first frames.
    // If a step fails, `streaming_` stays false and Play closes the device, which also drops the
    // buffers queued so far.
    Status StartStreaming() {
        if (streaming_) return Status::Ok();
        for (uint32_t i = 0; i < buffers_.size(); ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (Xioctl(fd_, VIDIOC_QBUF, &buf) < 0) return Fail("Camera: " + path_ + ": " + ErrnoText("VIDIOC_QBUF"));
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Xioctl(fd_, VIDIOC_STREAMON, &type) < 0) return Fail("Camera: " + path_ + ": " + ErrnoText("VIDIOC_STREAMON"));
        streaming_ = true;
        // Reset before the thread exists, so no lock is needed. Clearing `fresh_` keeps a frame
        // from before a pause from showing up after it.
        failed_ = false;
        fresh_ = false;
        run_ = true;
        thread_ = std::thread([this] { Loop(); });
        return Status::Ok();
    }

    // Joining can take about one poll timeout, 100 ms. After a Fault the thread has ended but
    // `streaming_` is still true, so the join and STREAMOFF still happen here.
    void StopStreaming() {
        if (!streaming_) return;
        run_ = false;
        if (thread_.joinable()) thread_.join();
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Xioctl(fd_, VIDIOC_STREAMOFF, &type);  // also takes back every queued buffer
        streaming_ = false;
    }

    // Runs on the streaming thread. The text is stored before the flag is raised, so whoever sees
    // the flag finds the reason; returning its result ends Loop.
    void Fault(std::string why) {
        {
            std::lock_guard lock(mu_);
            failure_ = std::move(why);
        }
        failed_.store(true, std::memory_order_release);
    }

    // Streaming thread: waits for filled buffers and hands each one over as `ready_`.
    void Loop() {
        while (run_.load(std::memory_order_relaxed)) {
            pollfd pfd{fd_, POLLIN, 0};
            // The timeout bounds how long a stop request in `run_` can go unnoticed when no frames
            // arrive.
            const int r = poll(&pfd, 1, 100);
            if (r < 0) {
                if (errno == EINTR) continue;
                return Fault(ErrnoText("poll"));
            }
            if (r == 0) continue;
            if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) return Fault("the device went away");
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            if (Xioctl(fd_, VIDIOC_DQBUF, &buf) < 0) {
                // Poll woke up but no filled buffer is there to take; wait again.
                if (errno == EAGAIN) continue;
                return Fault(ErrnoText("VIDIOC_DQBUF"));
            }
            // A frame flagged as damaged is not copied, but its buffer still goes back to the
            // driver below.
            if (buf.index < buffers_.size() && !(buf.flags & V4L2_BUF_FLAG_ERROR)) {
                const size_t n = std::min({size_t(buf.bytesused), buffers_[buf.index].length, frameBytes_});
                // The last row may come without its padding. For 640x480 with a stride of 2048
                // that is 2048 * 479 + 1920 = 982912 bytes, 128 fewer than `frameBytes_`.
                const size_t needed = stride_ * size_t(fh_ - 1) + size_t(fw_) * 3;
                if (n >= needed) {  // a short buffer is a damaged frame: skip it
                    // The copy needs no lock because only this thread touches `back_`; only the
                    // swap does. If Update has not taken the previous frame, the newer one
                    // replaces it.
                    std::memcpy(back_.data(), buffers_[buf.index].start, n);
                    std::lock_guard lock(mu_);
                    std::swap(back_, ready_);
                    fresh_ = true;
                }
            }
            // Without requeuing, the driver would run out of buffers after a few frames.
            if (Xioctl(fd_, VIDIOC_QBUF, &buf) < 0) return Fault(ErrnoText("VIDIOC_QBUF"));
        }
    }

    // Expands RGB to four bytes per pixel with full alpha. It reads `front_` without the lock,
    // since the streaming thread never touches that buffer.
    void CopyFrame() {
        const Size size = tiny_ ? TinySize({fw_, fh_}) : Size{fw_, fh_};
        uint8_t* out = FrameBuffer(size.first, size.second);
        for (int y = 0; y < size.second; ++y) {
            // Nearest-row sampling: with 480 rows reduced to 120, output row 119 reads row 119 *
            // 480 / 120 = 476. Columns below are picked the same way.
            const int sy = size.second == fh_ ? y : int(int64_t(y) * fh_ / size.second);
            const uint8_t* src = front_.data() + size_t(sy) * stride_;
            uint8_t* dst = out + size_t(y) * size_t(size.first) * 4;
            if (size.first == fw_) {
                for (int x = 0; x < fw_; ++x, src += 3, dst += 4) {
                    dst[0] = src[0];
                    dst[1] = src[1];
                    dst[2] = src[2];
                    dst[3] = 255;
                }
            } else {
                for (int x = 0; x < size.first; ++x, dst += 4) {
                    const uint8_t* s = src + size_t(int64_t(x) * fw_ / size.first) * 3;
                    dst[0] = s[0];
                    dst[1] = s[1];
                    dst[2] = s[2];
                    dst[3] = 255;
                }
            }
        }
        FrameDelivered(true);
    }

    // The length is the one VIDIOC_QUERYBUF gave; munmap needs it, and Loop uses it to limit its
    // copy.
    struct Mapped {
        void* start;
        size_t length;
    };

    std::string path_;
    std::vector<Size> offered_;
    int reqW_, reqH_;
    bool tiny_;
    // -1 means closed; Play, Holds and CloseDevice decide by it.
    int fd_ = -1;
    // The size the driver settled on, which can differ from `reqW_` and `reqH_`.
    int fw_ = 0, fh_ = 0;
    size_t stride_ = 0, frameBytes_ = 0;
    std::vector<Mapped> buffers_;
    bool streaming_ = false;
    std::thread thread_;
    std::atomic<bool> run_{false};
    std::atomic<bool> failed_{false};
    std::mutex mu_;  // guards ready_, fresh_ and failure_
    // `back_` belongs to the streaming thread and `front_` to the caller of Update; `ready_`
    // passes between them.
    std::vector<uint8_t> back_, ready_, front_;
    bool fresh_ = false;
    std::string failure_;
};

}  // namespace

// The returned capture is open and configured but not streaming until Play. A device that cannot
// be opened yields the error and no capture.
Result<std::shared_ptr<CaptureBase>> MakeV4l2Capture(const CameraSpec& spec, const std::string& devicePath,
                                                     int requestedWidth, int requestedHeight) {
    auto cap = std::make_shared<V4l2Capture>(spec, devicePath, requestedWidth, requestedHeight);
    if (Status s = cap->OpenDevice(); !s.ok()) return Fail(s.error());
    return std::shared_ptr<CaptureBase>(std::move(cap));
}

// Captures of another kind fail the cast and give false. Paths are compared as text, so two names
// for one device do not match.
bool V4l2HoldsDevice(const CameraCapture& capture, const std::string& devicePath) {
    auto* v = dynamic_cast<const V4l2Capture*>(&capture);
    return v && v->Holds(devicePath);
}

std::vector<V4l2Device> ScanV4l2Devices() {
    std::vector<std::pair<int, std::string>> nodes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 5 || name.compare(0, 5, "video") != 0) continue;
        if (!std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        // At most four digits, which keeps std::stoi within range.
        if (name.size() > 9) continue;
        nodes.push_back({std::stoi(name.substr(5)), entry.path().string()});
    }
    // Sorting by number puts video10 after video2; by name it would come before.
    std::sort(nodes.begin(), nodes.end());
    std::vector<V4l2Device> out;
    for (const auto& [num, path] : nodes) {
        // Only the capabilities are queried, so the plain system calls do without libv4l2. Nodes
        // that cannot be opened are left out.
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability cap{};
        int r;
        do {
            r = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
        } while (r == -1 && errno == EINTR);
        ::close(fd);
        if (r < 0) continue;
        const uint32_t caps = DeviceCaps(cap);
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) continue;
        const char* card = reinterpret_cast<const char*>(cap.card);
        // The length is bounded by the field's size in case the driver's name fills it without a
        // terminator.
        out.push_back({path, std::string(card, strnlen(card, sizeof(cap.card)))});
    }
    return out;
}

}  // namespace eng::camera
